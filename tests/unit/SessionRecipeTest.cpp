// The session's recipe: kept on every change, left behind by a viewer that was killed and offered to
// the next start once, removed by a clean quit; one viewer at a time keeps it; only a viewer a person
// started without naming its terrain offers it.
#include "app/SessionRecipe.h"
#include "app/Options.h"
#include "app/SourcePictureChooser.h"
#include "support/TemporaryFolder.h"
#include "support/TestPlatform.h"
#include "terrain/RecipeFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TerrainRecipe Recipe(int seed) {
    TerrainRecipe recipe;
    recipe.picture.builtIn = "Canyon";
    recipe.subdivisionSteps = 1;
    recipe.seed.restore(seed, false);
    return recipe;
}

// A viewer killed after a change leaves its recipe; the next start is offered it, and after a clean
// quit the one after is not.
TEST(SessionRecipe, AKilledViewersRecipeIsOfferedToTheNextStartOnly) {
    TemporaryFolder folder;
    const std::string settings = folder.file("settings");
    const pid_t viewer = fork();
    ASSERT_GE(viewer, 0);
    if (viewer == 0) {
        SessionRecipe session(settings);
        if (!session.claim(SourcePictureChooser::builtInTitles())) {
            _exit(3);
        }
        session.keep(Recipe(11));
        session.keep(Recipe(12));
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(viewer, &status, 0), viewer);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;

    {
        SessionRecipe next(settings);
        ASSERT_TRUE(next.claim(SourcePictureChooser::builtInTitles()));
        ASSERT_TRUE(next.leftBehind());
        EXPECT_EQ(*next.leftBehind(), Recipe(12));
        next.keep(Recipe(13));
        next.finish();
        EXPECT_FALSE(std::filesystem::exists(next.filePath()));
    }
    SessionRecipe after(settings);
    ASSERT_TRUE(after.claim(SourcePictureChooser::builtInTitles()));
    EXPECT_FALSE(after.leftBehind());
}

// A second viewer beside the first neither offers the first one's recipe nor writes over it.
TEST(SessionRecipe, OneViewerAtATimeKeepsTheSession) {
    TemporaryFolder folder;
    SessionRecipe first(folder.path().string());
    ASSERT_TRUE(first.claim(SourcePictureChooser::builtInTitles()));
    first.keep(Recipe(21));
    SessionRecipe second(folder.path().string());
    EXPECT_FALSE(second.claim(SourcePictureChooser::builtInTitles()));
    EXPECT_FALSE(second.leftBehind());
    second.keep(Recipe(22));
    second.finish();
    const RecipeRead kept = ReadRecipeFile(first.filePath(), SourcePictureChooser::builtInTitles());
    ASSERT_TRUE(kept.recipe) << kept.error;
    EXPECT_EQ(*kept.recipe, Recipe(21));
    EXPECT_FALSE(SessionRecipe("").claim(SourcePictureChooser::builtInTitles()));
}

// A damaged recipe left behind is not offered; the log says why.
TEST(SessionRecipe, ADamagedRecipeLeftBehindIsNotOffered) {
    TemporaryFolder folder;
    WriteFile(folder.path() / "session.json", "{\"version\": 1, \"picture\": {\"builtIn\": \"Can");
    testPlatform().clear();
    SessionRecipe session(folder.path().string());
    ASSERT_TRUE(session.claim(SourcePictureChooser::builtInTitles()));
    EXPECT_FALSE(session.leftBehind());
    ASSERT_EQ(testPlatform().logLines.size(), 1u);
    EXPECT_EQ(testPlatform().logLines[0].rfind("Warning: the last session's recipe is not offered: ", 0), 0u);
}

// Only a viewer a person started without naming its terrain keeps a session and asks.
TEST(SessionRecipe, OnlyAnAttendedStartWithoutATerrainAsks) {
    struct Case {
        const char* name;
        std::function<void(Options&)> start;
        bool keeps;
    };
    const Case cases[] = {
        {"nothing named", [](Options&) {}, true},
        {"unattended", [](Options& o) { o.unattended = true; }, false},
        {"driven by a test", [](Options& o) { o.panelLayoutPath = "/tmp/layout"; }, false},
        {"--recipe", [](Options& o) { o.recipeFile = "r.json"; }, false},
        {"a picture", [](Options& o) { o.picture = "Hills"; }, false},
        {"--open-heightmap", [](Options& o) { o.openHeightMap = "map.png"; }, false},
        {"--elevation", [](Options& o) { o.elevation = "dem.tif"; }, false},
    };
    for (const Case& c : cases) {
        Options options;
        c.start(options);
        EXPECT_EQ(KeepsSession(options), c.keeps) << c.name;
    }
}

} // namespace
