// Recipes in the viewer: a saved recipe, opened again from the panel, a drop or the recent list,
// makes the map that was on screen bit for bit; a bad one is an alert and the terrain stays.
#include "app/ControlPanel.h"
#include "app/FractalTerrain.h"
#include "support/TemporaryFolder.h"
#include "support/TerrainWorld.h"
#include "support/TestPlatform.h"
#include "terrain/RecipeFile.h"
#include "terrain/Sha256.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class RecipeViewerGL : public testing::Test {
  protected:
    void SetUp() override {
        terrain = SharedTerrainWorld().terrain.get();
        terrain->sourcePopup.selectItemAtIndex(3); // Hills, 128 x 128
        terrain->chooseSourceImage(&terrain->sourcePopup);
        testPlatform().clear();
    }
    void TearDown() override {
        testPlatform().clear();
        terrain->recipe.seed.release();
        terrain->recipe.roughness = Roughness{};
        terrain->recipe.mesh = MeshSettings{};
        terrain->rebuild(this);
    }

    // Another terrain than the one of the recipe: other steps, noise and seed.
    void changeTerrain() {
        terrain->subdivisionSlider.setIntValue(terrain->subdivisionSlider.intValue() == 0 ? 1 : 0);
        terrain->recipe.roughness.h = 2.5f;
        terrain->recipe.seed.keep(99);
        terrain->rebuild(this);
    }

    FractalTerrain* terrain = nullptr;
    TemporaryFolder folder;
    ControlPanel panel{*SharedTerrainWorld().terrain, folder.file("settings")};
};

// The clock's seed, a height scale and noise per level: all come back from the saved file, from the
// open panel, a drop and the recent list alike.
TEST_F(RecipeViewerGL, ASavedRecipeOpensTheMapThatWasOnScreen) {
    terrain->subdivisionSlider.setIntValue(2);
    terrain->recipe.roughness = {1.5f, 0.8f, true};
    terrain->recipe.mesh.heightScale = 40.0f;
    terrain->rebuild(this);
    const std::vector<float> saved = terrain->heightMap;
    const TerrainRecipe savedRecipe = terrain->shownRecipe();
    ASSERT_FALSE(savedRecipe.seed.kept());

    const std::string path = folder.file("hills.json");
    testPlatform().savePanelAnswers = {path};
    panel.recipes().saveRecipe();
    ASSERT_TRUE(testPlatform().alerts.empty()) << testPlatform().alerts[0].message;
    ASSERT_EQ(testPlatform().savePanelRequests.size(), 1u);
    EXPECT_EQ(testPlatform().savePanelRequests[0].types, std::vector<std::string>{"json"});
    EXPECT_EQ(panel.recentRecipes().paths(), std::vector<std::string>{path});

    const std::vector<std::function<void()>> opens = {
        [&] {
            testPlatform().openPanelAnswers = {path};
            panel.recipes().chooseRecipe();
        },
        [&] {
            panel.dropFile(path);
            EXPECT_TRUE(panel.runPendingActions());
        },
        [&] { panel.recipes().openRecipe(panel.recentRecipes().paths().front()); },
    };
    for (size_t way = 0; way < opens.size(); ++way) {
        SCOPED_TRACE(way);
        changeTerrain();
        ASSERT_NE(terrain->heightMap, saved);
        opens[way]();
        EXPECT_TRUE(testPlatform().alerts.empty());
        EXPECT_EQ(terrain->heightMap, saved);
        EXPECT_EQ(terrain->heightMapSize, 512);
        EXPECT_EQ(terrain->shownRecipe(), savedRecipe);
        EXPECT_EQ(terrain->scaleSlider.floatValue(), 40.0f);
        EXPECT_EQ(terrain->sourcePopup.titleOfSelectedItem(), "Hills");
    }
    EXPECT_EQ(RecentRecipes(folder.file("settings")).paths(), std::vector<std::string>{path});
}

// A 16 x 16 picture file and the start of a recipe's picture block naming it.
const std::string kPicture = "P5\n16 16\n255\n" + std::string(256, '\x40');
const std::string kPictureFile = R"("picture": {"file": "picture.pgm", "sha256": ")";
const std::string kPictureDigest =
    Sha256Hex(reinterpret_cast<const uint8_t*>(kPicture.data()), kPicture.size());

struct BadRecipe {
    const char* name;
    std::string text;    // empty: no file at all
    const char* message; // a part of the alert's text
};

class BadRecipeInViewer : public RecipeViewerGL, public testing::WithParamInterface<BadRecipe> {};

// Each bad recipe is one alert naming the file (and the key), and nothing of it is applied.
TEST_P(BadRecipeInViewer, IsAnAlertAndTheTerrainStays) {
    changeTerrain();
    const std::vector<float> before = terrain->heightMap;
    const TerrainRecipe recipeBefore = terrain->recipe;
    const std::string path = folder.file(std::string(GetParam().name) + ".json");
    if (!GetParam().text.empty()) {
        WriteFile(path, GetParam().text);
    }
    WriteFile(folder.file("picture.pgm"), kPicture);
    EXPECT_FALSE(panel.recipes().openRecipe(path));
    ASSERT_EQ(testPlatform().alerts.size(), 1u);
    EXPECT_EQ(testPlatform().alerts[0].title, "Fractal Terrain");
    EXPECT_NE(testPlatform().alerts[0].message.find(path), std::string::npos)
        << testPlatform().alerts[0].message;
    EXPECT_NE(testPlatform().alerts[0].message.find(GetParam().message), std::string::npos)
        << testPlatform().alerts[0].message;
    EXPECT_EQ(terrain->heightMap, before);
    EXPECT_EQ(terrain->recipe, recipeBefore);
    EXPECT_TRUE(panel.recentRecipes().paths().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadRecipeInViewer,
    testing::Values(
        BadRecipe{"missing", "", "can't be read"}, BadRecipe{"json", "{\"version\": 1, ", ""},
        BadRecipe{"unknown", R"({"version": 1, "picture": {"builtIn": "Hills"}, "colour": 3})", "colour"},
        BadRecipe{"type", R"({"version": 1, "picture": {"builtIn": "Hills"}, "subdivisionSteps": "2"})",
                  "subdivisionSteps"},
        BadRecipe{"range", R"({"version": 1, "picture": {"builtIn": "Hills"}, "roughness": {"h": 7}})",
                  "roughness.h"},
        BadRecipe{"changed", "{\"version\": 1, " + kPictureFile + std::string(64, '0') + "\"}}",
                  "picture.pgm"},
        // 16 x 16 a side doubles at most 6 times up to 1024.
        BadRecipe{"steps",
                  "{\"version\": 1, " + kPictureFile + kPictureDigest + "\"}, \"subdivisionSteps\": 7}",
                  "subdivisionSteps: 7 is outside the range 0 to 6"}),
    [](const testing::TestParamInfo<BadRecipe>& test) { return std::string(test.param.name); });

// A recipe cannot be saved for a map it does not describe, nor over a folder; the file stays as it was.
TEST_F(RecipeViewerGL, SavingIsRefusedWithAnAlertWhereNoRecipeCanBeWritten) {
    const std::string path = folder.file("taken");
    std::filesystem::create_directory(path);
    testPlatform().savePanelAnswers = {path};
    panel.recipes().saveRecipe();
    ASSERT_EQ(testPlatform().alerts.size(), 1u);
    EXPECT_NE(testPlatform().alerts[0].message.find(path), std::string::npos)
        << testPlatform().alerts[0].message;
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_TRUE(panel.recentRecipes().paths().empty());
}

} // namespace
