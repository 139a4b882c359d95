// Recipes in the viewer: a saved recipe, opened again from the panel, a drop or the recent list,
// makes the map that was on screen bit for bit; a bad one is an alert and the terrain stays.
#include "app/ControlPanel.h"
#include "app/FractalTerrain.h"
#include "engine/Globals.h"
#include "engine/KeyCharacters.h"
#include "support/PanelImGui.h"
#include "support/TemporaryFolder.h"
#include "support/TerrainWorld.h"
#include "support/TestPlatform.h"
#include "terrain/RecipeFile.h"
#include "terrain/Sha256.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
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
        terrain->recipe().seed.release();
        terrain->recipe().roughness = Roughness{};
        terrain->recipe().mesh = MeshSettings{};
        terrain->rebuild(this);
    }

    // Another terrain than the one of the recipe: other steps, noise and seed.
    void changeTerrain() {
        terrain->subdivisionSlider.setIntValue(terrain->subdivisionSlider.intValue() == 0 ? 1 : 0);
        terrain->recipe().roughness.h = 2.5f;
        terrain->recipe().seed.keep(99);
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
    terrain->recipe().roughness = {1.5f, 0.8f, true};
    terrain->recipe().mesh.heightScale = 40.0f;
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
    const TerrainRecipe recipeBefore = terrain->recipe();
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
    EXPECT_EQ(terrain->recipe(), recipeBefore);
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

// The changes a user makes one after another, each a step of its own.
const std::vector<std::function<void(FractalTerrain&)>> kChanges = {
    [](FractalTerrain& t) {
        t.subdivisionSlider.setIntValue(2);
        t.rebuild(&t);
    },
    [](FractalTerrain& t) {
        t.recipe().roughness.h = 2.0f;
        t.rebuild(&t);
    },
    [](FractalTerrain& t) { t.waterSlider.setDoubleValue(0.3); },
    [](FractalTerrain& t) {
        t.recipe().roughness.noisePerLevel = true;
        t.rebuild(&t);
    },
    [](FractalTerrain& t) {
        t.recipe().seed.keep(77);
        t.rebuild(&t);
    },
    [](FractalTerrain& t) {
        t.sourcePopup.selectItemAtIndex(2);
        t.chooseSourceImage(&t.sourcePopup);
    },
};

// Every change undone gives back the map and settings of the start bit for bit, every one redone the
// last, each from the cache of recent maps.
TEST_F(RecipeViewerGL, UndoGoesBackToTheStartAndRedoToTheLastBitForBit) {
    EXPECT_FALSE(panel.runPendingActions());
    const std::vector<float> start = terrain->heightMap;
    const TerrainRecipe startRecipe = terrain->recipe();
    for (const auto& change : kChanges) {
        change(*terrain);
        panel.runPendingActions();
    }
    const std::vector<float> last = terrain->heightMap;
    const TerrainRecipe lastRecipe = terrain->recipe();
    ASSERT_EQ(panel.undo().history().steps().size(), kChanges.size() + 1);
    // The clock may have moved on between the two builds, and then the seed's change is named too.
    EXPECT_THAT(panel.undo().history().steps()[1].name, testing::StartsWith("steps 0 -> 2"));
    for (size_t step = 0; step < kChanges.size(); ++step) {
        panel.undo().undo();
        EXPECT_TRUE(panel.undo().lastFromCache());
        panel.runPendingActions(); // going to a step records none
    }
    EXPECT_EQ(terrain->heightMap, start);
    EXPECT_EQ(terrain->recipe(), startRecipe);
    EXPECT_EQ(terrain->sourcePopup.titleOfSelectedItem(), "Hills");
    EXPECT_EQ(terrain->heightMapSize, 128);
    for (size_t step = 0; step < kChanges.size(); ++step) {
        panel.undo().redo();
        panel.runPendingActions();
    }
    EXPECT_EQ(terrain->heightMap, last);
    EXPECT_EQ(terrain->recipe(), lastRecipe);
    EXPECT_EQ(panel.undo().history().steps().size(), kChanges.size() + 1);
}

// With room for one map, the steps further back are made anew from their recipes, bit for bit the same.
TEST_F(RecipeViewerGL, StepsNoLongerCachedAreMadeAnewAlike) {
    TerrainUndo undo(*terrain, uint64_t{512} * 512 * sizeof(float));
    std::vector<std::vector<float>> maps;
    for (size_t change = 0; change <= kChanges.size(); ++change) {
        if (change > 0) {
            kChanges[change - 1](*terrain);
        }
        ASSERT_TRUE(undo.noteState(false));
        maps.push_back(terrain->heightMap);
        EXPECT_LE(undo.cache().bytes(), undo.cache().byteLimit());
    }
    for (size_t step = maps.size() - 1; step-- > 0;) {
        undo.undo();
        EXPECT_FALSE(undo.lastFromCache()) << step;
        EXPECT_EQ(terrain->heightMap, maps[step]) << step;
    }
    undo.jumpTo(maps.size() - 1);
    EXPECT_TRUE(undo.lastFromCache()); // the newest map was the one kept
    EXPECT_EQ(terrain->heightMap, maps.back());
}

// A slider dragged over many frames is one step, recorded once it is let go.
TEST_F(RecipeViewerGL, ADragIsOneStep) {
    TerrainUndo undo(*terrain);
    ASSERT_TRUE(undo.noteState(false));
    for (double water = 0.2; water <= 0.5; water += 0.1) {
        terrain->waterSlider.setDoubleValue(water);
        EXPECT_FALSE(undo.noteState(true));
    }
    EXPECT_TRUE(undo.noteState(false));
    ASSERT_EQ(undo.history().steps().size(), 2u);
    EXPECT_EQ(undo.history().steps()[1].name, "water level 0.10 -> 0.50");
}

// Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo.
TEST_F(RecipeViewerGL, UndoAndRedoKeys) {
    const PanelImGui imgui(ImVec2(1280.0f, 800.0f));
    const auto frame = [&](std::vector<uint16_t> keys) {
        for (uint16_t key : keys) {
            pressedKeys.push_back(std::to_string(key));
        }
        ImGui::NewFrame();
        panel.draw(940.0f, 340.0f, 800.0f);
        ImGui::Render();
        panel.runPendingActions();
        RemovePressedKey(std::to_string(KeyCharacters::kShift));
    };
    frame({});
    const std::vector<float> start = terrain->heightMap;
    kChanges[0](*terrain);
    frame({});
    const std::vector<float> changed = terrain->heightMap;
    const uint16_t z = KeyCharacters::ControlCharacter('z'), y = KeyCharacters::ControlCharacter('y');
    frame({z});
    EXPECT_EQ(terrain->heightMap, start);
    frame({KeyCharacters::kShift, z});
    EXPECT_EQ(terrain->heightMap, changed);
    frame({z});
    frame({y});
    EXPECT_EQ(terrain->heightMap, changed);
    EXPECT_EQ(panel.undo().history().steps().size(), 2u);
}

// The question after a crash: "Start anew" keeps the start-up terrain and asks no more; "Restore"
// makes the terrain of the recipe left behind.
TEST_F(RecipeViewerGL, TheLastSessionIsOfferedOnceAndDecliningStartsAsUsual) {
    const PanelImGui imgui(ImVec2(1280.0f, 800.0f));
    ImGuiIO& io = ImGui::GetIO();
    const std::string layout = folder.file("layout");
    panel.recordLayoutTo(layout);
    const auto frame = [&](ImVec2 mouse, bool down) {
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        panel.draw(940.0f, 340.0f, 800.0f);
        ImGui::Render();
        panel.runPendingActions();
    };
    const auto click = [&](const std::string& control) {
        frame(ImVec2(0, 0), false);
        frame(ImVec2(0, 0), false); // the popup is placed once it has been sized
        std::ifstream rectangles(layout);
        std::string name;
        float left = 0, top = 0, right = 0, bottom = 0;
        while (rectangles >> name >> left >> top >> right >> bottom && name != control) {
        }
        ASSERT_EQ(name, control);
        const ImVec2 at((left + right) / 2, (top + bottom) / 2);
        frame(at, false);
        frame(at, true);
        frame(at, false);
    };

    TerrainRecipe left = terrain->shownRecipe();
    left.subdivisionSteps = 1;
    left.seed.restore(4242, false);
    const std::vector<float> startUp = terrain->heightMap;
    panel.offerRestore(left);
    click("restore.no");
    EXPECT_FALSE(panel.offersRestore());
    EXPECT_EQ(terrain->heightMap, startUp);
    frame(ImVec2(0, 0), false);
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup));

    panel.offerRestore(left);
    click("restore.yes");
    EXPECT_FALSE(panel.offersRestore());
    EXPECT_EQ(terrain->shownRecipe(), left);
    EXPECT_EQ(terrain->heightMapSize, 256);
}

} // namespace
