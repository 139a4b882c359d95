// The file chooser's browsing logic on small folders made by each test.
#include "host/FileBrowser.h"

#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Folders get a trailing slash, so one comparison of lists checks order and kind together.
std::vector<std::string> Names(const FileBrowser& browser) {
    std::vector<std::string> names;
    for (const BrowserEntry& entry : browser.entries()) {
        names.push_back(entry.isFolder ? entry.name + "/" : entry.name);
    }
    return names;
}

// Gives each test a small tree with mixed case, files of types not offered and hidden entries.
// With the two types below, the root lists seven entries, and the tests rely on their positions:
// pictures is 2, A.PNG is 4 and c.Jpg is 6.
class FileBrowserTest : public testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep runs at the same time apart. What an earlier run left
        // under the same name is removed first.
        root = fs::temp_directory_path() / ("hillscape-browser-" + std::to_string(getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        for (const char* file : {"b.png", "A.PNG", "c.Jpg", "notes.txt", "noextension", ".hidden.png",
                                 "pictures/deep.png", "Zebra/x.txt", "alpha/y.png"}) {
            // The folders pictures, Zebra and alpha come only from these paths, so WriteFile has
            // to create parents.
            WriteFile(root / file, "x");
        }
        fs::create_directory(root / ".git");
    }
    void TearDown() override {
        // One test takes all permissions from alpha, and remove_all could then not look inside it.
        // This call throws when alpha is gone, so a test must not delete it.
        fs::permissions(root / "alpha", fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root);
    }

    fs::path root;
    const std::vector<std::string> types{"png", "jpg"};
};

TEST_F(FileBrowserTest, ListsFoldersFirstThenOfferedFilesByNameIgnoringCase) {
    FileBrowser browser(root, types);
    EXPECT_EQ(browser.directory(), root);
    // Zebra comes after pictures because case is ignored; plain byte order would put it first. The
    // names that start with a dot are left out, and so are notes.txt and noextension.
    EXPECT_EQ(Names(browser),
              (std::vector<std::string>{"../", "alpha/", "pictures/", "Zebra/", "A.PNG", "b.png", "c.Jpg"}));
    EXPECT_EQ(browser.message(), "");
    EXPECT_FALSE(browser.selection());
    // With nothing selected the location is the folder itself; with a selection it is the path of
    // that entry.
    EXPECT_EQ(browser.location(), root.string());
}

TEST_F(FileBrowserTest, OffersEveryFileWithoutTypes) {
    // An empty list of types means no filter, so x.txt appears.
    FileBrowser browser(root / "Zebra", {});
    EXPECT_EQ(Names(browser), (std::vector<std::string>{"../", "x.txt"}));
}

// A save panel's choice may change what it offers while it is open: the folder stays, its files are
// listed again, and a name is saved only with one of the new types.
TEST_F(FileBrowserTest, OfferingOtherTypesListsTheSameFolderAgain) {
    WriteFile(root / "pictures" / "map.r16", "x");
    FileBrowser browser(root / "pictures", types);
    // Selects deep.png. After the new listing position 1 is map.r16, so a selection kept by index
    // would point to another file.
    browser.select(1);
    // Types are matched without regard to case: R16 lists map.r16 and appears as .r16 in the
    // message.
    browser.offer({"R16"});
    EXPECT_EQ(browser.directory(), root / "pictures");
    EXPECT_EQ(Names(browser), (std::vector<std::string>{"../", "map.r16"}));
    EXPECT_FALSE(browser.selection());
    // The file exists in this folder, but its type is no longer offered, so the name is refused.
    EXPECT_EQ(browser.savePath("deep.png"), std::nullopt);
    EXPECT_EQ(browser.message(), "The name must end in one of .r16: deep.png");
    EXPECT_EQ(browser.savePath("new.r16").value_or(""), (root / "pictures" / "new.r16").string());
}

TEST_F(FileBrowserTest, SelectionMovesWithinTheEntries) {
    FileBrowser browser(root, types);
    // With nothing selected, a step forward lands on the first entry, not the second. Later steps
    // stop at the ends: 0 - 1 stays 0, and 0 + 100 stops at 6, the last of seven.
    browser.moveSelection(1);
    EXPECT_EQ(browser.selection(), 0u);
    browser.moveSelection(-1);
    EXPECT_EQ(browser.selection(), 0u);
    browser.moveSelection(100);
    EXPECT_EQ(browser.selection(), 6u);
    EXPECT_EQ(browser.location(), (root / "c.Jpg").string());
    browser.select(99); // out of range: ignored
    EXPECT_EQ(browser.selection(), 6u);

    FileBrowser fromNothing(root, types);
    // With nothing selected, a step back starts from the end of the list.
    fromNothing.moveSelection(-1);
    EXPECT_EQ(fromNothing.selection(), 6u);
}

TEST_F(FileBrowserTest, ActivatingAFolderEntersItAndAFileChoosesIt) {
    FileBrowser browser(root, types);
    browser.select(2); // pictures/
    // nullopt means that no file was chosen, which is also the result of entering a folder. The
    // directory tells the two apart.
    EXPECT_EQ(browser.activateSelection(), std::nullopt);
    EXPECT_EQ(browser.directory(), root / "pictures");
    EXPECT_EQ(Names(browser), (std::vector<std::string>{"../", "deep.png"}));
    EXPECT_FALSE(browser.selection());
    EXPECT_EQ(browser.activateSelection(), std::nullopt); // nothing selected
    EXPECT_EQ(browser.activate(1), (root / "pictures" / "deep.png").string());
}

TEST_F(FileBrowserTest, GoingUpSelectsTheFolderItCameFrom) {
    FileBrowser browser(root / "pictures", types);
    EXPECT_EQ(browser.activate(0), std::nullopt); // ".."
    EXPECT_EQ(browser.directory(), root);
    // Stops the test here, because the next line reads the optional's value.
    ASSERT_TRUE(browser.selection());
    EXPECT_EQ(browser.entries()[*browser.selection()].name, "pictures");

    FileBrowser atRoot("/", types);
    // The top folder has no parent to offer. The list may also be empty, since its content depends
    // on the machine.
    EXPECT_TRUE(atRoot.entries().empty() || atRoot.entries().front().name != "..");
    atRoot.goUp();
    EXPECT_EQ(atRoot.directory(), fs::path("/"));
}

TEST_F(FileBrowserTest, TypedPathsEnterFoldersAndChooseOfferedFiles) {
    FileBrowser browser(root / "Zebra", types);
    // Typed paths are taken relative to the folder shown, here Zebra, and the result holds neither
    // the ".." nor the trailing slash.
    EXPECT_EQ(browser.openPath("../pictures/"), std::nullopt);
    EXPECT_EQ(browser.directory(), root / "pictures");
    // Choosing a file elsewhere doesn't move the browser: the next line still finds deep.png in
    // pictures.
    EXPECT_EQ(browser.openPath((root / "A.PNG").string()), (root / "A.PNG").string());
    EXPECT_EQ(browser.openPath("deep.png"), (root / "pictures" / "deep.png").string());
    EXPECT_EQ(browser.openPath(""), std::nullopt);
    EXPECT_EQ(browser.directory(), root / "pictures");
}

TEST_F(FileBrowserTest, TypedPathsThatCannotBeOpenedLeaveAMessage) {
    struct Case {
        std::string typed;
        std::string message;
    };
    // One name doesn't exist, the other exists with a type not offered. Both messages give the
    // full path although only a name was typed, and the listing of seven entries stays.
    for (const Case& c :
         {Case{"missing.png", "No such file or folder: " + (root / "missing.png").string()},
          Case{"notes.txt", "Not a file of the offered types: " + (root / "notes.txt").string()}}) {
        FileBrowser browser(root, types);
        EXPECT_EQ(browser.openPath(c.typed), std::nullopt) << c.typed;
        EXPECT_EQ(browser.message(), c.message);
        EXPECT_EQ(browser.directory(), root);
        EXPECT_EQ(browser.entries().size(), 7u);
    }
}

// A listed picture replaced after the listing: the chooser looks again when it opens it, and
// a FIFO (which would block a plain open until a writer came) is refused at once.
TEST_F(FileBrowserTest, AListedFileSwappedForSomethingElseIsRefusedWithoutBlocking) {
    // The swap function puts something in place of the deleted A.PNG, or nothing at all. Its
    // lambdas capture nothing, so they convert to plain function pointers.
    struct Case {
        const char* name;
        void (*swap)(const fs::path& file);
        std::string message;
    };
    const Case cases[] = {
        {"fifo", [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
         "Not a regular file: "},
        {"folder", [](const fs::path& file) { fs::create_directory(file); }, "Not a regular file: "},
        {"removed", [](const fs::path&) {}, "No such file or folder: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileBrowser browser(root, types);
        // Pins the position before the swap, since activate(4) below works on this older listing.
        ASSERT_EQ(Names(browser)[4], "A.PNG");
        fs::remove(root / "A.PNG");
        c.swap(root / "A.PNG");
        EXPECT_EQ(browser.activate(4), std::nullopt);
        EXPECT_EQ(browser.message(), c.message + (root / "A.PNG").string());
        // For the folder case this shows only that no file is chosen, as entering a folder gives
        // nullopt too.
        EXPECT_EQ(browser.openPath("A.PNG"), std::nullopt);
        // remove_all accepts a path that doesn't exist, as in the removed case. The picture is
        // then written again so that the next round lists it at position 4.
        fs::remove_all(root / "A.PNG");
        WriteFile(root / "A.PNG", "x");
    }
}

TEST_F(FileBrowserTest, AnUnreadableFolderShowsAMessageAndTheWayBack) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind the superuser";
    }
    // The superuser could still read the folder, hence the skip above. TearDown gives the
    // permissions back.
    fs::permissions(root / "alpha", fs::perms::owner_all, fs::perm_options::remove);
    FileBrowser browser(root / "alpha", types);
    EXPECT_NE(browser.message().find("cannot be read"), std::string::npos) << browser.message();
    EXPECT_EQ(Names(browser), (std::vector<std::string>{"../"}));
}

TEST_F(FileBrowserTest, AMissingFolderShowsAMessage) {
    FileBrowser browser(root / "gone", types);
    // rfind with position 0 tests for a prefix. The reason after the colon comes from the system
    // and is not compared.
    EXPECT_EQ(browser.message().rfind("The folder " + (root / "gone").string() + " cannot be read: ", 0), 0u)
        << browser.message();
    EXPECT_EQ(Names(browser), (std::vector<std::string>{"../"}));
    // The parent can be read, so listing it clears the message.
    browser.goUp();
    EXPECT_EQ(browser.message(), "");
}

// One name typed into a save panel and its outcome. An empty path stands for nullopt, because the
// test compares through value_or("").
struct SaveCase {
    std::string name;
    std::string path;    // empty: nothing to save under
    std::string message; // what the browser then says
};

// Saving takes a new or existing file of the offered types in an existing folder; a folder is entered.
TEST_F(FileBrowserTest, SavePathTakesNamesOfTheOfferedTypesInExistingFolders) {
    // An existing file such as b.png is accepted like a new one, and out.JPG keeps its spelling. A
    // name without an extension is refused and gets none added. For nowhere/x.png the message
    // names the folder, not the file.
    const SaveCase cases[] = {
        {"new.png", (root / "new.png").string(), ""},
        {"b.png", (root / "b.png").string(), ""},
        {"pictures/out.JPG", (root / "pictures" / "out.JPG").string(), ""},
        {(root / "abs.png").string(), (root / "abs.png").string(), ""},
        {"", "", "Type a name for the file."},
        {"notes.txt", "", "The name must end in one of .png, .jpg: notes.txt"},
        {"plain", "", "The name must end in one of .png, .jpg: plain"},
        {"nowhere/x.png", "", "No such folder: " + (root / "nowhere").string()},
    };
    for (const SaveCase& c : cases) {
        // A new browser for each case, so that neither a message nor a change of folder carries
        // over.
        FileBrowser browser(root, types);
        const std::optional<std::string> path = browser.savePath(c.name);
        EXPECT_EQ(path.value_or(""), c.path) << c.name;
        EXPECT_EQ(browser.message(), c.message) << c.name;
    }
    FileBrowser browser(root, types);
    // This name has no extension either, but it is a folder, so it is entered and not refused for
    // its type as "plain" is.
    EXPECT_EQ(browser.savePath("pictures"), std::nullopt);
    EXPECT_EQ(browser.directory(), root / "pictures");
    EXPECT_EQ(browser.message(), "");
}

} // namespace
