// Erosion in the running terrain: it runs beside the frames on the subdivided map, the view shows
// its map every few steps and then the eroded one, with its masks for the overlay; the erosion's
// own controls never subdivide anew.
#include "app/BatchExport.h"
#include "app/ErosionStatus.h"
#include "app/ExportActions.h"
#include "app/FractalTerrain.h"
#include "app/TerrainGLResources.h"
#include "support/TemporaryFolder.h"
#include "support/TerrainWorld.h"
#include "support/TestPlatform.h"
#include "terrain/Erosion.h"
#include "terrain/ErosionMaskExport.h"
#include "terrain/ExportSidecar.h"
#include "terrain/SourcePicture.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::vector<float> BoundTexels(GLuint texture, uint16_t side) {
    glBindTexture(GL_TEXTURE_2D, texture);
    std::vector<float> texels(size_t(side) * side);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_FLOAT, texels.data());
    return texels;
}

class ErosionGL : public testing::Test {
  protected:
    void SetUp() override {
        terrain = SharedTerrainWorld().terrain.get();
        terrain->sourcePopup.selectItemAtIndex(3); // Hills, 128 x 128
        terrain->chooseSourceImage(&terrain->sourcePopup);
    }
    void TearDown() override {
        terrain->cancelErosion(this);
        terrain->recipe().erosion = ErosionSettings{};
        terrain->look().overlayShows = TerrainOverlay::heights;
        terrain->rebuild(this);
    }

    // Draws frames until the erosion has been taken in, for as long as a slow machine may need.
    void renderUntilEroded() {
        for (int frame = 0; frame < 100000 && terrain->erosion().running(); ++frame) {
            terrain->render();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        terrain->render();
        ASSERT_FALSE(terrain->erosion().running());
    }

    // Waits until the run has done a step, for as long as a slow machine may need. No frame is
    // drawn meanwhile, so the run is not taken in even if it ends.
    void waitForAStep() {
        for (int poll = 0; poll < 100000 && terrain->erosion().progress() == 0.0f; ++poll)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GT(terrain->erosion().progress(), 0.0f);
        ASSERT_TRUE(terrain->erosion().running());
    }

    std::vector<float> erodedFor(const std::vector<float>& subdivided, int steps) const {
        ErosionSettings settings = terrain->recipe().erosion;
        settings.steps = steps;
        return ErodeHeightMap(subdivided, terrain->heightMapSize, settings, 1)->heights;
    }

    FractalTerrain* terrain = nullptr;
};

// With the clock's seed (the default), a switch of the erosion ticked and unticked again erodes the
// map that is there and then brings it back bit for bit: it never subdivides anew.
TEST_F(ErosionGL, ErosionControlsKeepTheSubdivision) {
    ASSERT_FALSE(terrain->recipe().seed.kept());
    terrain->rebuild(this);
    const std::vector<float> subdivided = terrain->heightMap;
    EXPECT_EQ(ErosionStatusText(terrain->erosion().shown(), std::nullopt), "not eroded");
    terrain->recipe().erosion.hydraulic = true;
    terrain->recipe().erosion.steps = 20;
    terrain->erode(this);
    renderUntilEroded();
    const std::vector<float> eroded = terrain->heightMap;
    EXPECT_EQ(eroded, erodedFor(subdivided, 20));
    ASSERT_TRUE(terrain->erosion().shown());
    EXPECT_EQ(ErosionStatusText(terrain->erosion().shown(), std::nullopt), "eroded: hydraulic, 20 steps");

    terrain->recipe().erosion.hydraulic = false;
    terrain->erode(this);
    EXPECT_FALSE(terrain->erosion().running());
    terrain->render();
    EXPECT_EQ(terrain->heightMap, subdivided);
    EXPECT_TRUE(terrain->erosion().masks().empty());
    EXPECT_FALSE(terrain->erosion().shown());
    EXPECT_EQ(BoundTexels(terrain->graphics().heightTextureName(), terrain->heightMapSize), subdivided);

    terrain->recipe().erosion.hydraulic = true;
    terrain->erode(this);
    renderUntilEroded();
    EXPECT_EQ(terrain->heightMap, eroded);
}

// An export asked for while the terrain erodes is refused with the reason; nothing is written,
// not even the save panel shown. Once the run is done, the export takes the eroded map.
TEST_F(ErosionGL, ExportDuringARunIsRefused) {
    terrain->recipe().erosion.hydraulic = true;
    terrain->recipe().erosion.steps = int(kErosionStepsRange.max);
    terrain->rebuild(this);
    ASSERT_TRUE(terrain->erosion().running());
    testPlatform().clear();
    testPlatform().savePanelAnswers.push_back("/nonexistent/never-written.png");
    ExportActions(*terrain).exportHeightMap();
    ExportActions(*terrain).exportMesh();
    EXPECT_TRUE(testPlatform().savePanelRequests.empty());
    ASSERT_EQ(testPlatform().alerts.size(), 2u);
    for (const RecordedAlert& alert : testPlatform().alerts)
        EXPECT_EQ(alert.message, kExportWhileErodingMessage);
    testPlatform().clear();
}

// Cancel brings back the eroded terrain that was on screen before the run, masks and all.
TEST_F(ErosionGL, CancelRestoresTheTerrainOnScreen) {
    terrain->recipe().erosion.hydraulic = terrain->recipe().erosion.thermal = true;
    terrain->recipe().erosion.steps = 5;
    terrain->rebuild(this);
    renderUntilEroded();
    const std::vector<float> before = terrain->heightMap, flow = terrain->erosion().masks().flow;
    terrain->recipe().erosion.steps = int(kErosionStepsRange.max);
    terrain->erode(this);
    waitForAStep();
    EXPECT_EQ(
        ErosionStatusText(terrain->erosion().shown(), terrain->erosion().progress()).rfind("eroding ", 0),
        0u);
    terrain->cancelErosion(this);
    terrain->render();
    EXPECT_FALSE(terrain->erosion().running());
    EXPECT_EQ(terrain->heightMap, before);
    EXPECT_EQ(terrain->erosion().masks().flow, flow);
    EXPECT_EQ(BoundTexels(terrain->graphics().heightTextureName(), terrain->heightMapSize), before);
    EXPECT_EQ(ErosionStatusText(terrain->erosion().shown(), std::nullopt),
              "eroded: hydraulic + thermal, 5 steps");
}

// Apply stops the run and keeps the map of the steps it had done, with its masks.
TEST_F(ErosionGL, ApplyKeepsAStoppedRun) {
    terrain->recipe().erosion.hydraulic = true;
    terrain->recipe().erosion.steps = int(kErosionStepsRange.max);
    terrain->rebuild(this);
    const std::vector<float> subdivided = terrain->heightMap;
    waitForAStep();
    terrain->applyErosion(this);
    renderUntilEroded();
    ASSERT_TRUE(terrain->erosion().shown());
    const int steps = terrain->erosion().shown()->steps;
    EXPECT_GT(steps, 0);
    EXPECT_EQ(terrain->heightMap, erodedFor(subdivided, steps));
    EXPECT_FALSE(terrain->erosion().masks().empty());
}

TEST_F(ErosionGL, OffByDefaultLeavesTheSubdividedMap) {
    EXPECT_FALSE(terrain->recipe().erosion.enabled());
    terrain->rebuild(this);
    EXPECT_FALSE(terrain->erosion().running());
    terrain->render();
    EXPECT_TRUE(terrain->erosion().masks().empty());
    EXPECT_EQ(BoundTexels(terrain->graphics().heightTextureName(), terrain->heightMapSize),
              terrain->heightMap);
}

TEST_F(ErosionGL, ShowsTheSubdividedMapUntilTheErodedOneIsDone) {
    terrain->recipe().erosion.hydraulic = terrain->recipe().erosion.thermal = true;
    terrain->rebuild(this);
    const std::vector<float> subdivided = terrain->heightMap;
    EXPECT_TRUE(terrain->erosion().running());
    EXPECT_EQ(BoundTexels(terrain->graphics().heightTextureName(), terrain->heightMapSize), subdivided);
    renderUntilEroded();

    const auto expected = ErodeHeightMap(subdivided, terrain->heightMapSize, terrain->recipe().erosion, 1);
    ASSERT_TRUE(expected);
    EXPECT_NE(terrain->heightMap, subdivided);
    EXPECT_EQ(terrain->heightMap, expected->heights);
    EXPECT_EQ(terrain->erosion().masks().flow, expected->flow);
    EXPECT_EQ(terrain->erosion().masks().deposition, expected->deposition);
    EXPECT_EQ(BoundTexels(terrain->graphics().heightTextureName(), terrain->heightMapSize),
              terrain->heightMap);

    // The overlay can show either mask instead of the heights, scaled into [0, 1].
    for (TerrainOverlay overlay : {TerrainOverlay::flow, TerrainOverlay::deposition}) {
        terrain->look().overlayShows = overlay;
        const GLuint texture = terrain->overlayTexture();
        EXPECT_NE(texture, terrain->graphics().heightTextureName());
        const std::vector<float> texels = BoundTexels(texture, terrain->heightMapSize);
        const auto [low, high] = std::minmax_element(texels.begin(), texels.end());
        EXPECT_GE(*low, 0.0f);
        EXPECT_LE(*high, 1.0f);
        EXPECT_LT(*low, *high);
    }
}

// The File section exports the terrain as it is shown: the eroded map, exactly (float TIFF), and
// the masks beside it.
TEST_F(ErosionGL, ExportTakesTheErodedTerrainAndItsMasks) {
    terrain->recipe().erosion.hydraulic = terrain->recipe().erosion.thermal = true;
    terrain->rebuild(this);
    const std::vector<float> subdivided = terrain->heightMap;
    renderUntilEroded();
    const auto folder =
        std::filesystem::temp_directory_path() / ("erosion-export-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "eroded.tif").string();
    testPlatform().savePanelAnswers.push_back(path);
    ExportActions(*terrain).exportHeightMap();
    const SourcePictureLoad exported = LoadSourcePicture(path);
    ASSERT_TRUE(exported.picture) << exported.error;
    EXPECT_EQ(exported.picture->samples, terrain->heightMap);
    EXPECT_NE(exported.picture->samples, subdivided);
    EXPECT_EQ(BoundTexels(terrain->graphics().heightTextureName(), terrain->heightMapSize),
              exported.picture->samples);
    // The save panel names the masks it will write beside the map.
    ASSERT_TRUE(testPlatform().savePanelRequests.back().sideFiles);
    EXPECT_EQ(testPlatform().savePanelRequests.back().sideFiles(path), ErosionMaskPaths(path, false));
    for (const std::string& mask : ErosionMaskPaths(path, false)) {
        EXPECT_TRUE(std::filesystem::is_regular_file(mask)) << mask;
    }
    std::filesystem::remove_all(folder);
}

// After the drainage the overlay also shows its channels and wear, each its own texture scaled
// into [0, 1], and the height-map export writes all four masks beside the map.
TEST_F(ErosionGL, DrainageMasksInTheOverlayAndTheExport) {
    terrain->recipe().erosion.drainage = true;
    terrain->recipe().erosion.steps = 5;
    terrain->rebuild(this);
    renderUntilEroded();
    ASSERT_TRUE(terrain->erosion().masks().drained());
    EXPECT_EQ(ErosionStatusText(terrain->erosion().shown(), std::nullopt), "eroded: drainage, 5 steps");
    std::vector<GLuint> textures;
    for (TerrainOverlay overlay :
         {TerrainOverlay::flow, TerrainOverlay::deposition, TerrainOverlay::channels, TerrainOverlay::wear}) {
        terrain->look().overlayShows = overlay;
        textures.push_back(terrain->overlayTexture());
        const std::vector<float> texels = BoundTexels(textures.back(), terrain->heightMapSize);
        const auto [low, high] = std::minmax_element(texels.begin(), texels.end());
        EXPECT_GE(*low, 0.0f);
        EXPECT_LE(*high, 1.0f);
        EXPECT_LT(*low, *high);
    }
    std::sort(textures.begin(), textures.end());
    EXPECT_EQ(std::unique(textures.begin(), textures.end()), textures.end());
    const auto folder =
        std::filesystem::temp_directory_path() / ("drainage-export-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "rivers.png").string();
    testPlatform().savePanelAnswers.push_back(path);
    ExportActions(*terrain).exportHeightMap();
    ASSERT_TRUE(testPlatform().savePanelRequests.back().sideFiles);
    EXPECT_EQ(testPlatform().savePanelRequests.back().sideFiles(path), ErosionMaskPaths(path, true));
    for (const std::string& mask : ErosionMaskPaths(path, true)) {
        EXPECT_TRUE(std::filesystem::is_regular_file(mask)) << mask;
    }
    std::filesystem::remove_all(folder);
}

// The masks' textures hold the masks as the overlay shows them, whether they went up at once (a map
// the grids draw) or came with a large map through the hand-over, a band of rows a frame.
TEST_F(ErosionGL, TheMasksTexturesHoldTheShownMasksAtEverySide) {
    terrain->recipe().erosion.hydraulic = true;
    terrain->recipe().erosion.steps = 1;
    terrain->recipe().largeMaps = true;
    terrain->largeMapsChanged(this);
    for (const int steps : {1, 4}) {
        SCOPED_TRACE(steps);
        terrain->subdivisionSlider.setIntValue(steps);
        terrain->rebuild(this);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while ((terrain->erosion().running() || terrain->preparingMap() || !terrain->erosion().shown()) &&
               std::chrono::steady_clock::now() < deadline) {
            terrain->render();
            std::this_thread::yield();
        }
        ASSERT_TRUE(terrain->erosion().shown());
        ASSERT_FALSE(terrain->preparingMap());
        ASSERT_EQ(terrain->heightMapSize, 128 << steps);
        const ErosionMasks& masks = terrain->erosion().masks();
        const std::vector<std::vector<float>> shown =
            TerrainGLResources::maskLayers(masks.flow, masks.deposition, masks.channels, masks.wear);
        const TerrainOverlay overlays[] = {TerrainOverlay::flow, TerrainOverlay::deposition,
                                           TerrainOverlay::channels, TerrainOverlay::wear};
        for (size_t i = 0; i < shown.size(); ++i) {
            terrain->look().overlayShows = overlays[i];
            EXPECT_EQ(BoundTexels(terrain->overlayTexture(), terrain->heightMapSize), shown[i])
                << "mask " << i;
        }
    }
    terrain->recipe().largeMaps = false;
    terrain->largeMapsChanged(this);
}

// The recipe beside the viewer's export of an eroded, clock-seeded terrain makes the same file in
// batch mode, also where the water was moved after a drainage run (the sea the map drained to).
TEST_F(ErosionGL, TheRecipeBesideAnExportMakesItAgainInBatchMode) {
    struct Case {
        const char* name;
        bool drainage;
        float waterAfterTheRun;
    };
    for (const Case& c : {Case{"hydraulic", false, kWaterHeightRange.start},
                          Case{"drainage, water moved after", true, 0.6f}}) {
        SCOPED_TRACE(c.name);
        terrain->recipe().mesh.waterHeight = kWaterHeightRange.start;
        terrain->recipe().erosion.hydraulic = !c.drainage;
        terrain->recipe().erosion.drainage = c.drainage;
        terrain->recipe().erosion.steps = 6;
        terrain->rebuild(this);
        renderUntilEroded();
        terrain->recipe().mesh.waterHeight = c.waterAfterTheRun;
        const TemporaryFolder folder;
        const std::string path = folder.file("eroded.tif");
        testPlatform().savePanelAnswers.push_back(path);
        ExportActions(*terrain).exportHeightMap();
        const std::string again = folder.file("again.tif");
        const std::string recipe = SidecarPath(path);
        const char* argv[] = {"hillscape", "--recipe", recipe.c_str(), "--export-heightmap", again.c_str()};
        Options options;
        std::ostringstream out, err;
        ASSERT_FALSE(options.read(
            5, argv, [](const char*) -> const char* { return nullptr; }, out, err));
        ASSERT_EQ(BatchExport(options).run(out, err), 0) << err.str();
        EXPECT_EQ(LoadSourcePicture(again).picture->samples, terrain->heightMap);
        EXPECT_EQ(LoadSourcePicture(again).picture->sha256, LoadSourcePicture(path).picture->sha256);
    }
    terrain->recipe().mesh.waterHeight = kWaterHeightRange.start;
}

TEST_F(ErosionGL, CancelKeepsTheSubdividedMap) {
    terrain->recipe().erosion.hydraulic = true;
    terrain->recipe().erosion.steps = int(kErosionStepsRange.max);
    terrain->rebuild(this);
    const std::vector<float> subdivided = terrain->heightMap;
    ASSERT_TRUE(terrain->erosion().running());
    terrain->cancelErosion(this);
    terrain->render();
    EXPECT_FALSE(terrain->erosion().running());
    EXPECT_EQ(terrain->heightMap, subdivided);
    EXPECT_TRUE(terrain->erosion().masks().empty());
    EXPECT_EQ(terrain->overlayTexture(), terrain->graphics().heightTextureName());
}

// A control changed during a run rebuilds: the run before is dropped, the new one shows.
TEST_F(ErosionGL, AChangeDuringARunRestartsIt) {
    terrain->recipe().erosion.hydraulic = true;
    terrain->recipe().erosion.steps = int(kErosionStepsRange.max);
    terrain->rebuild(this);
    terrain->recipe().erosion.hydraulic = false;
    terrain->recipe().erosion.thermal = true;
    terrain->recipe().erosion.steps = 5;
    terrain->rebuild(this);
    const std::vector<float> subdivided = terrain->heightMap;
    renderUntilEroded();
    EXPECT_EQ(terrain->heightMap,
              ErodeHeightMap(subdivided, terrain->heightMapSize, terrain->recipe().erosion, 1)->heights);
}

} // namespace
