// The recent recipes: eight at most, newest first, each once, kept for the next session; a list
// that cannot be read is taken as empty and then written anew.
#include "app/RecentRecipes.h"
#include "support/TemporaryFolder.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Read(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(RecentRecipes, KeepsTheLastEightNewestFirstEachOnceForTheNextSession) {
    TemporaryFolder folder;
    const std::string settings = folder.file("settings");
    RecentRecipes recent(settings);
    EXPECT_TRUE(recent.paths().empty());
    for (int index = 0; index < 10; ++index) {
        recent.add("/recipes/r" + std::to_string(index) + ".json");
    }
    recent.add("/recipes/r5.json");
    recent.add("/recipes/../recipes/r9.json"); // the same file by another name
    const std::vector<std::string> expected = {"/recipes/r9.json", "/recipes/r5.json", "/recipes/r8.json",
                                               "/recipes/r7.json", "/recipes/r6.json", "/recipes/r4.json",
                                               "/recipes/r3.json", "/recipes/r2.json"};
    EXPECT_EQ(recent.paths(), expected);
    EXPECT_EQ(RecentRecipes(settings).paths(), expected);
    EXPECT_EQ(recent.filePath(), settings + "/recent-recipes.json");

    // A relative name is kept as the file it names now, whatever the working folder is later.
    recent.add("relative.json");
    EXPECT_EQ(recent.paths().front(), (std::filesystem::current_path() / "relative.json").string());
    EXPECT_EQ(recent.paths().size(), RecentRecipes::kCount);
}

TEST(RecentRecipes, WithoutAFolderTheListLastsTheSessionOnly) {
    RecentRecipes recent;
    recent.add("/a.json");
    EXPECT_EQ(recent.paths(), std::vector<std::string>{"/a.json"});
    EXPECT_TRUE(recent.filePath().empty());
}

class DamagedRecentList : public testing::TestWithParam<std::string> {};

// A damaged list is no list: nothing of it is offered, nothing fails, and the next recipe writes a good
// one in its place.
TEST_P(DamagedRecentList, IsTakenAsEmptyAndWrittenAnew) {
    TemporaryFolder folder;
    WriteFile(folder.path() / "recent-recipes.json", GetParam());
    RecentRecipes recent(folder.path().string());
    EXPECT_TRUE(recent.paths().empty());
    recent.add("/new.json");
    EXPECT_EQ(RecentRecipes(folder.path().string()).paths(), std::vector<std::string>{"/new.json"});
}

INSTANTIATE_TEST_SUITE_P(Lists, DamagedRecentList,
                         testing::Values(std::string(), std::string("not json"),
                                         std::string("{\"version\": 1, \"recipes\": [\"/a"),
                                         std::string("[\"/a.json\"]"),
                                         std::string("{\"version\": 2, \"recipes\": [\"/a.json\"]}"),
                                         std::string("{\"recipes\": [\"/a.json\"]}"),
                                         std::string("{\"version\": 1, \"recipes\": \"/a\"}"),
                                         std::string("{\"version\": 1, \"recipes\": [\"/a.json\", 7]}"),
                                         std::string("{\"version\": 1, \"recipes\": [\"\"]}"),
                                         std::string("\x89PNG\r\n\x1a\n\0\0", 10)));

// A list in place of which there is a folder, or a settings folder that cannot be made: the session's
// list goes on, and the log says the list was not kept.
TEST(RecentRecipes, AListThatCannotBeWrittenLeavesTheSessionsListAndAWarning) {
    TemporaryFolder folder;
    std::filesystem::create_directory(folder.path() / "recent-recipes.json");
    WriteFile(folder.path() / "blocked", "a file where the settings folder would be");
    for (const std::string& settings : {folder.path().string(), folder.file("blocked")}) {
        SCOPED_TRACE(settings);
        testPlatform().clear();
        RecentRecipes recent(settings);
        recent.add("/a.json");
        EXPECT_EQ(recent.paths(), std::vector<std::string>{"/a.json"});
        ASSERT_EQ(testPlatform().logLines.size(), 1u);
        EXPECT_EQ(testPlatform().logLines[0].rfind("Warning: the recent recipes were not kept: ", 0), 0u)
            << testPlatform().logLines[0];
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "recent-recipes.json"));
    EXPECT_EQ(Read(folder.file("blocked")), "a file where the settings folder would be");
}

} // namespace
