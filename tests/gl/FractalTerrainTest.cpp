#include "app/FractalTerrain.h"
#include "app/ExportActions.h"
#include "app/TerrainGLResources.h"
#include "app/TerrainLod.h"
#include "app/TerrainSimulation.h"
#include "engine/GLResources.h"
#include "engine/Globals.h"
#include "engine/Light.h"
#include "engine/Octree.h"
#include "engine/OctreeFile.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "support/HeadlessContext.h"
#include "support/TerrainWorld.h"
#include "support/TestPlatform.h"
#include "terrain/ExportSidecar.h"
#include "terrain/TerrainBuild.h"
#include "terrain/TerrainExport.h"

#include <epoxy/gl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>
#include <unistd.h>

namespace {

// An ESRI ASCII grid of 32 x 32 samples 10 m apart from the given lower-left corner, rising 1 m a
// column from 100 m.
std::string RisingAsciiGrid(const std::string& xllcorner, const std::string& yllcorner) {
    std::string grid =
        "ncols 32\nnrows 32\nxllcorner " + xllcorner + "\nyllcorner " + yllcorner + "\ncellsize 10\n";
    for (int row = 0; row < 32; ++row) {
        for (int column = 0; column < 32; ++column) {
            grid += std::to_string(100 + column) + (column < 31 ? " " : "\n");
        }
    }
    return grid;
}

class FractalTerrainGL : public testing::Test {
  protected:
    void SetUp() override {
        TerrainWorld& world = SharedTerrainWorld();
        terrain = world.terrain.get();
        simulation = world.simulation.get();
        pictures = std::filesystem::temp_directory_path() / ("terrain-gl-" + std::to_string(getpid()));
        std::filesystem::create_directories(pictures);
        testPlatform().clear();
    }
    void TearDown() override {
        std::filesystem::remove_all(pictures);
        terrain->look().renderMode = 0;
        terrain->look().addWireframe = false;
        terrain->recipe().mesh.filterBilinearily = false;
        terrain->look().overlayMap = MapOverlay::off;
        terrain->splatRules = {};
        terrain->recipe().largeMaps = false;
        terrain->largeMapsChanged(this);
    }

    // Builds from a grey picture of this side with these steps, through the panel's actions.
    void buildFrom(int side, uint8_t steps) {
        std::vector<unsigned char> pixels(static_cast<size_t>(side) * side);
        for (size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<unsigned char>(i * 7);
        }
        std::string path = (pictures / "source.png").string();
        ASSERT_NE(stbi_write_png(path.c_str(), side, side, 1, pixels.data(), side), 0);
        testPlatform().openPanelAnswers.push_back(path);
        terrain->sourcePopup.selectItemAtIndex(4);
        terrain->chooseSourceImage(&terrain->sourcePopup);
        if (steps != terrain->recipe().subdivisionSteps) {
            terrain->subdivisionSlider.setIntValue(steps);
            terrain->rebuild(&terrain->subdivisionSlider);
        }
    }

    // Draws one terrain frame from the start pose; returns the triangles the GL processed.
    GLuint drawFrame() {
        simulation->resetCamera();
        glLoadIdentity();
        scene->camera().applyCameraTransformation();
        GLuint query = 0;
        glGenQueries(1, &query);
        glBeginQuery(GL_PRIMITIVES_GENERATED, query);
        terrain->render();
        glEndQuery(GL_PRIMITIVES_GENERATED);
        GLuint primitives = 0;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);
        glDeleteQueries(1, &query);
        return primitives;
    }

    // Draws frames until the map on its way has been handed over, within a generous bound; checks
    // at every frame before that the map before is the one drawn.
    void drawUntilHandedOver(GLuint textureBefore, uint32_t sideBefore) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (terrain->preparingMap() && std::chrono::steady_clock::now() < deadline) {
            ASSERT_EQ(terrain->graphics().heightTextureName(), textureBefore);
            ASSERT_EQ(TextureWidth(textureBefore), static_cast<GLint>(sideBefore));
            if (terrain->drawsLevelOfDetail() && terrain->lod().mapSize() != 0) {
                ASSERT_EQ(terrain->lod().mapSize(), sideBefore);
            }
            drawFrame();
            std::this_thread::yield();
        }
        ASSERT_FALSE(terrain->preparingMap());
    }
    static GLint TextureWidth(GLuint texture) {
        glBindTexture(GL_TEXTURE_2D, texture);
        GLint width = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        return width;
    }

    FractalTerrain* terrain = nullptr;
    TerrainSimulation* simulation = nullptr;
    std::filesystem::path pictures;
};

float UniformValue(GLuint program, const char* name) {
    GLfloat value = -1.0f;
    glGetUniformfv(program, glGetUniformLocation(program, name), &value);
    return value;
}

TEST_F(FractalTerrainGL, StartUpAssemblesSceneAtStartPose) {
    const TerrainWorld& world = SharedTerrainWorld();
    Camera& camera = scene->camera();
    EXPECT_EQ(camera.axisConfiguration(), 36);
    EXPECT_EQ(world.startupSettings.disableVBLSync, 1);
    EXPECT_EQ(scene->lights().size(), 1u);
    EXPECT_EQ(std::count(scene->objects().begin(), scene->objects().end(), world.terrain), 1);
    EXPECT_NE(terrain->graphics().program(0), 0u);
    ASSERT_EQ(world.startupAlerts.size(), 1u); // Mesa is not NVIDIA
    EXPECT_EQ(world.startupAlerts[0].title, "Warning");
    EXPECT_EQ(
        world.startupAlerts[0].message,
        "NOTE:\tATI videocards have a problem with Hillscape as of Mac OS X 10.5.6. Maybe future system "
        "updates resolve driver problems and thus fix Hillscape");
    EXPECT_EQ(world.startupAlerts[0].button, "I'll use it at my own risk");
    EXPECT_FALSE(world.startupAlerts[0].critical);
    EXPECT_EQ(world.startupCameraPosition, vector3f(300, 250, 0));
    EXPECT_EQ(world.startupCameraRotation, vector3f(-45, 90, 0));
    EXPECT_EQ(world.startupSpeed, 0.0f);
    // The node is at (0, 70, 0); the GL light stayed where the identity modelview put it: the eye.
    EXPECT_EQ(world.startupLightPosition, vector3f(0, 70, 0));
    EXPECT_EQ(world.startupLightEyePosition, (std::array<float, 4>{0, 0, 0, 1}));
}

// A terrain texture missing from the resources is named in the fatal error.
TEST(TerrainResourcesDeathTest, MissingTerrainTextureIsNamed) {
    testPlatform().useTemporaryResources();
    for (const char* file :
         {"terrain.vert", "terrain.frag", "water.png", "sand.png", "rock.png", "snow.png"}) {
        testPlatform().copyBuildResource(file);
    }
    TerrainGLResources resources;
    EXPECT_EXIT(resources.create(), testing::ExitedWithCode(1),
                "^Error: can't load nil texture: there is no texture resource named grass.png\n$");
    testPlatform().useBuildResources();
}

// A fault only the level-of-detail variants compile ends the start-up, naming the file and the
// variant, instead of the session when "Level of detail" is ticked later.
TEST(TerrainResourcesDeathTest, FaultInTheLevelOfDetailBranchEndsTheStartUp) {
    const std::filesystem::path built = testPlatform().resources;
    std::string vertex = ReadResourceText("terrain", "vert").value();
    const std::string branch = "#ifdef LEVEL_OF_DETAIL\n";
    ASSERT_NE(vertex.find(branch), std::string::npos);
    vertex.insert(vertex.find(branch) + branch.size(), "float broken = undeclaredName;\n");
    const std::filesystem::path folder = testPlatform().useTemporaryResources();
    for (const char* file : {"terrain.frag", "water.png", "sand.png", "grass.png", "rock.png", "snow.png"}) {
        testPlatform().copyBuildResource(file);
    }
    WriteFile(folder / "terrain.vert", vertex);
    TerrainGLResources resources;
    EXPECT_EXIT(
        resources.create(), testing::ExitedWithCode(1),
        testing::HasSubstr("terrain.vert (after the prefix #define LEVEL_OF_DETAIL #define WIREFRAME):\n"
                           "0:"));
    testPlatform().useBuildResources();
}

// Without a terrain the simulation still sets up the light and camera, and calls nothing through
// the absent reference. A fresh process, since light numbers are never reused.
TEST(TerrainSimulationDeathTest, StartsWithoutATerrain) {
    EXPECT_EXIT(
        {
            Scene::sharedScene();
            gFractalTerrain = nullptr;
            TerrainSimulation simulation;
            std::exit(scene->objects().empty() && scene->lights().size() == 1 &&
                              scene->camera().position() == vector3f(300, 250, 0)
                          ? 0
                          : 3);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(FractalTerrainGL, RebuildShowsSizesUploadsFloatsAndTellsEveryProgram) {
    struct Case {
        int side;
        uint8_t steps;
        std::string info;
    };
    const Case cases[] = {{16, 0, "16x16 pixel\n16x16 pixel\n289\n512"},
                          {256, 2, "256x256 pixel\n1024x1024 pixel\n1050625\n2097152"},
                          {64, 2, "64x64 pixel\n256x256 pixel\n66049\n131072"}};
    for (const Case& c : cases) {
        buildFrom(c.side, c.steps);
        SCOPED_TRACE(c.side);
        EXPECT_EQ(terrain->infoField.stringValue, c.info);
        const int n = c.side << c.steps;
        // The wireframe program reads no texel size (only the shaded normals do), so the linker drops
        // it there; the shading programs are not the one in use and must hold the new size too.
        EXPECT_LT(glGetUniformLocation(terrain->graphics().program(0), "heightTextureSize"), 0);
        for (int mode = 1; mode < 4; ++mode) {
            EXPECT_EQ(UniformValue(terrain->graphics().program(mode), "heightTextureSize"),
                      static_cast<float>(n))
                << "mode " << mode;
        }
        glBindTexture(GL_TEXTURE_2D, terrain->graphics().heightTextureName());
        GLint width = 0, format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(width, n);
        EXPECT_EQ(format, GL_LUMINANCE32F_ARB);
        std::vector<float> texels(static_cast<size_t>(n) * n);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_FLOAT, texels.data());
        EXPECT_EQ(texels, terrain->heightMap);
        EXPECT_TRUE(terrain->generationTimingField.stringValue.ends_with(" ms"));
    }
}

TEST_F(FractalTerrainGL, LargeMapsWidenTheStepsAndAreDrawnThroughTheLevelOfDetailOnly) {
    buildFrom(64, 4);
    ASSERT_EQ(terrain->subdivisionSlider.maxValue, 4.0); // off: up to 1024, as always
    terrain->recipe().largeMaps = true;
    terrain->largeMapsChanged(&terrain->recipe().largeMaps);
    EXPECT_EQ(terrain->subdivisionSlider.maxValue, 7.0);
    EXPECT_EQ(terrain->subdivisionSlider.numberOfTickMarks, 8);
    EXPECT_EQ(terrain->recipe().subdivisionSteps, 4);
    EXPECT_EQ(terrain->heightMapSize, 1024);
    EXPECT_FALSE(terrain->drawsLevelOfDetail());

    const GLuint textureBefore = terrain->graphics().heightTextureName();
    terrain->subdivisionSlider.setIntValue(5);
    terrain->recipe().subdivisionSteps = 5;
    terrain->rebuild(&terrain->subdivisionSlider);
    drawUntilHandedOver(textureBefore, 1024);
    ASSERT_EQ(terrain->heightMapSize, 2048);
    EXPECT_EQ(terrain->infoField.stringValue, "64x64 pixel\n2048x2048 pixel\n4198401\n8388608");
    EXPECT_EQ(TextureWidth(terrain->graphics().heightTextureName()), 2048);
    EXPECT_TRUE(terrain->drawsLevelOfDetail());
    EXPECT_FALSE(terrain->look().levelOfDetail); // the user's choice stays for smaller maps
    terrain->look().renderMode = 1;
    const GLuint primitives = drawFrame();
    EXPECT_EQ(terrain->lod().mapSize(), 2048u);
    EXPECT_EQ(primitives, terrain->trianglesDrawn().drawn);
    EXPECT_EQ(terrain->trianglesDrawn().drawn, terrain->lod().selectedTriangles());
    EXPECT_LE(terrain->trianglesDrawn().drawn, terrain->trianglesDrawn().fullDetail);
    EXPECT_LE(terrain->trianglesDrawn().fullDetail, 2u * 2048u * 2048u);
    // The panel's figures of this map: the height map, the kept subdivided map and the level of
    // detail's copy at least; the texture with its mipmaps; each stage that ran.
    const BuildFigures figures = terrain->buildFigures();
    EXPECT_GE(figures.cpuBytes, 3u * 2048u * 2048u * 4u);
    EXPECT_EQ(figures.textureBytes, 2048u * 2048u * 4u); // no mipmaps: nothing samples them
    EXPECT_TRUE(figures.uploadMilliseconds);
    EXPECT_TRUE(figures.errorMilliseconds);
    EXPECT_FALSE(figures.erosionMilliseconds);

    terrain->recipe().largeMaps = false; // a map the range no longer has is rebuilt at its largest steps
    terrain->largeMapsChanged(&terrain->recipe().largeMaps);
    EXPECT_EQ(terrain->subdivisionSlider.maxValue, 4.0);
    EXPECT_EQ(terrain->recipe().subdivisionSteps, 4);
    EXPECT_EQ(terrain->heightMapSize, 1024);
    EXPECT_FALSE(terrain->drawsLevelOfDetail());
}

// GL textures that exist among the first names, to see that none is left behind.
int LiveTextures() {
    int live = 0;
    for (GLuint name = 1; name < 4096; ++name) {
        live += glIsTexture(name) == GL_TRUE ? 1 : 0;
    }
    return live;
}

// A map over the largest grid comes to the screen whole: until its level of detail and texture are
// complete the map before is drawn; one superseded by the next build, or cancelled by a build of a
// small map, leaves no texture behind and the last build is what is drawn.
TEST_F(FractalTerrainGL, ALargeMapIsDrawnOnlyOnceCompleteAndASupersededOneLeavesNothing) {
    buildFrom(64, 1);
    terrain->recipe().largeMaps = true;
    terrain->largeMapsChanged(&terrain->recipe().largeMaps);
    terrain->look().renderMode = 1;
    drawFrame();
    const int texturesBefore = LiveTextures();
    const GLuint smallTexture = terrain->graphics().heightTextureName();

    terrain->subdivisionSlider.setIntValue(5);
    terrain->rebuild(&terrain->subdivisionSlider);
    ASSERT_TRUE(terrain->preparingMap());
    EXPECT_EQ(terrain->heightMapSize, 128);        // the map drawn until the new one is
    terrain->rebuild(&terrain->subdivisionSlider); // a new seed: the first 2048 map is dropped
    const TerrainRecipe lastRecipe = terrain->recipe();
    drawUntilHandedOver(smallTexture, 128);
    const std::vector<float> last = SubdivideForRecipe(lastRecipe, terrain->sourceImage, 64).samples;
    EXPECT_NE(terrain->graphics().heightTextureName(), smallTexture);
    EXPECT_FALSE(glIsTexture(smallTexture));
    EXPECT_EQ(LiveTextures(), texturesBefore);
    EXPECT_EQ(terrain->lod().heights(), last);
    glBindTexture(GL_TEXTURE_2D, terrain->graphics().heightTextureName());
    std::vector<float> texels(last.size());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_FLOAT, texels.data());
    EXPECT_EQ(texels, last);
    EXPECT_EQ(drawFrame(), terrain->lod().selectedTriangles());

    const GLuint largeTexture = terrain->graphics().heightTextureName();
    terrain->rebuild(&terrain->subdivisionSlider);
    ASSERT_TRUE(terrain->preparingMap());
    terrain->subdivisionSlider.setIntValue(1); // a small map goes up at once, the large one dropped
    terrain->rebuild(&terrain->subdivisionSlider);
    EXPECT_FALSE(terrain->preparingMap());
    EXPECT_EQ(terrain->graphics().heightTextureName(), largeTexture);
    EXPECT_EQ(TextureWidth(largeTexture), 128);
    EXPECT_EQ(LiveTextures(), texturesBefore);
    EXPECT_LE(drawFrame(), 2u * 128u * 128u);
}

// A large map's subdivision is made beside the view: while it is known to be unfinished the frames
// draw the map before, which is still the terrain's; then the new map arrives with the bits a
// synchronous subdivision of the same recipe gives. A small build meanwhile drops it at once.
TEST_F(FractalTerrainGL, ALargeMapIsSubdividedBesideTheViewAndArrivesAsASynchronousBuildWouldMakeIt) {
    buildFrom(64, 1);
    terrain->recipe().largeMaps = true;
    terrain->largeMapsChanged(&terrain->recipe().largeMaps);
    terrain->look().renderMode = 1;
    const GLuint primitivesBefore = drawFrame();
    const GLuint textureBefore = terrain->graphics().heightTextureName();
    const int texturesBefore = LiveTextures();

    struct Then {
        const char* what;
        uint8_t steps; // of a build that follows the held one, if any
    };
    for (const Then then : {Then{"a small build", 1}, Then{"waits", 0}}) {
        SCOPED_TRACE(then.what);
        const std::vector<float> heightsBefore = terrain->heightMap; // each build has a seed of its own
        terrain->holdMapPreparation(true);
        terrain->subdivisionSlider.setIntValue(5);
        terrain->rebuild(&terrain->subdivisionSlider);
        const TerrainRecipe made = terrain->recipe();
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(drawFrame(), primitivesBefore);
            ASSERT_TRUE(terrain->preparingMap());
            EXPECT_EQ(terrain->graphics().heightTextureName(), textureBefore);
            EXPECT_EQ(terrain->heightMapSize, 128);
            EXPECT_EQ(terrain->heightMap, heightsBefore);
            EXPECT_EQ(terrain->mapPreparationProgress(), 0.0f);
        }
        // The recipe is already the new map's while the heights are the old one's.
        ExportActions(*terrain).exportHeightMap();
        EXPECT_TRUE(testPlatform().savePanelRequests.empty());
        ASSERT_EQ(testPlatform().alerts.size(), 1u);
        EXPECT_EQ(testPlatform().alerts[0].message, kExportWhilePreparingMessage);
        testPlatform().clear();
        if (then.steps != 0) {
            terrain->subdivisionSlider.setIntValue(then.steps); // wakes and drops the held one
            terrain->rebuild(&terrain->subdivisionSlider);
            terrain->holdMapPreparation(false);
            EXPECT_FALSE(terrain->preparingMap());
            EXPECT_EQ(terrain->heightMapSize, 128);
            EXPECT_EQ(terrain->graphics().heightTextureName(), textureBefore);
            EXPECT_EQ(LiveTextures(), texturesBefore);
            EXPECT_EQ(terrain->heightMap,
                      SubdivideForRecipe(terrain->recipe(), terrain->sourceImage, 64).samples);
            continue;
        }
        terrain->holdMapPreparation(false);
        drawUntilHandedOver(textureBefore, 128);
        ASSERT_EQ(terrain->heightMapSize, 2048);
        const std::vector<float> synchronous = SubdivideForRecipe(made, terrain->sourceImage, 64).samples;
        EXPECT_EQ(terrain->heightMap, synchronous);
        EXPECT_EQ(terrain->lod().heights(), synchronous);
        EXPECT_EQ(terrain->erosion().base(), synchronous);
        std::vector<float> texels(synchronous.size());
        glBindTexture(GL_TEXTURE_2D, terrain->graphics().heightTextureName());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_FLOAT, texels.data());
        EXPECT_EQ(texels, synchronous);
        EXPECT_EQ(terrain->infoField.stringValue, "64x64 pixel\n2048x2048 pixel\n4198401\n8388608");
        EXPECT_TRUE(terrain->generationTimingField.stringValue.ends_with(" ms"));
        EXPECT_EQ(drawFrame(), terrain->lod().selectedTriangles());
    }
}

// Moving the water or switching the filter over a large map makes its node errors again beside the
// view: the frame after the change still draws with the errors before, and the map comes back
// through the hand-over with the errors a level of detail of its own makes for the new settings.
TEST_F(FractalTerrainGL, ALargeMapsErrorsForANewWaterOrFilterAreMadeBesideTheView) {
    buildFrom(64, 1);
    terrain->recipe().largeMaps = true;
    terrain->largeMapsChanged(&terrain->recipe().largeMaps);
    terrain->look().renderMode = 1;
    drawFrame();
    const float waterAtStart = terrain->waterSlider.floatValue();
    terrain->subdivisionSlider.setIntValue(5);
    terrain->rebuild(&terrain->subdivisionSlider);
    drawUntilHandedOver(terrain->graphics().heightTextureName(), 128);
    ASSERT_EQ(terrain->lod().mapSize(), 2048u);
    struct Change {
        float water;
        bool linear;
    };
    for (const Change c : {Change{0.35f, false}, Change{0.35f, true}}) {
        SCOPED_TRACE(std::to_string(c.water) + (c.linear ? " linear" : " nearest"));
        const float waterBefore = terrain->waterSlider.floatValue();
        const bool linearBefore = terrain->recipe().mesh.filterBilinearily;
        terrain->waterSlider.setDoubleValue(c.water);
        terrain->recipe().mesh.filterBilinearily = c.linear;
        terrain->filter(terrain);
        drawFrame();
        EXPECT_TRUE(terrain->preparingMap());
        EXPECT_TRUE(terrain->lod().hasErrorsFor(waterBefore, linearBefore))
            << "the errors were made in the frame";
        const GLuint texture = terrain->graphics().heightTextureName();
        drawUntilHandedOver(texture, 2048);
        EXPECT_EQ(terrain->graphics().heightTextureName(), texture) << "the same heights uploaded again";
        ASSERT_TRUE(terrain->lod().hasErrorsFor(c.water, c.linear));
        TerrainLod own;
        own.setHeightMap(terrain->heightMap, 2048, c.linear);
        std::atomic<bool> cancel{false};
        std::atomic<uint32_t> levels{0};
        ASSERT_TRUE(own.prepareErrors(c.water, cancel, levels));
        for (uint32_t level = 1; level < own.levelCount(); ++level) {
            int different = 0;
            for (uint32_t z = 0; z < own.nodesPerSide(level); ++z) {
                for (uint32_t x = 0; x < own.nodesPerSide(level); ++x) {
                    different += terrain->lod().nodeError(level, x, z) != own.nodeError(level, x, z) ? 1 : 0;
                }
            }
            EXPECT_EQ(different, 0) << "nodes of level " << level;
        }
    }
    terrain->waterSlider.setDoubleValue(waterAtStart);
}

// "Open height map...": an exported map becomes the terrain as it was written; a damaged one is an
// alert and the terrain on screen stays.
TEST_F(FractalTerrainGL, AnOpenedHeightMapBecomesTheTerrainAndABadOneLeavesItAsItWas) {
    buildFrom(64, 1);
    std::vector<float> written(size_t{256} * 256);
    for (size_t i = 0; i < written.size(); ++i) {
        written[i] = static_cast<float>(i % 97) / 50.0f - 0.3f;
    }
    const std::string good = (pictures / "opened.tif").string();
    ExportHeightMap(good, {written, 256});
    testPlatform().openPanelAnswers.push_back(good);
    terrain->chooseHeightMap(this);
    ASSERT_TRUE(testPlatform().alerts.empty());
    EXPECT_EQ(terrain->heightMapSize, 256);
    EXPECT_EQ(terrain->heightMap, written);
    glBindTexture(GL_TEXTURE_2D, terrain->graphics().heightTextureName());
    std::vector<float> texels(written.size());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_FLOAT, texels.data());
    EXPECT_EQ(texels, written);
    terrain->look().renderMode = 1;
    EXPECT_GT(drawFrame(), 0u);

    const std::string bad = (pictures / "bad.png").string();
    WriteFile(bad, "\x89PNG\r\n\x1a\n broken");
    terrain->openHeightMap(bad);
    ASSERT_EQ(testPlatform().alerts.size(), 1u);
    EXPECT_NE(testPlatform().alerts[0].message.find("bad.png can't be opened"), std::string::npos);
    EXPECT_EQ(terrain->heightMap, written);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_FLOAT, texels.data());
    EXPECT_EQ(texels, written);
}

// "Open elevation data...": a grid of heights in metres becomes the terrain at the chosen side, at its
// true relief and without water; a file that is no elevation data is an alert and the terrain stays.
TEST_F(FractalTerrainGL, ElevationDataBecomesTheTerrainAtItsTrueReliefAndABadFileLeavesItAsItWas) {
    buildFrom(64, 1);
    // 31 m of relief over 320 m.
    const std::string grid = RisingAsciiGrid("0", "0");
    const std::string good = (pictures / "slope.asc").string();
    WriteFile(good, grid);
    terrain->opening().setElevationSide(32);
    terrain->recipe().mesh.waterHeight = 0.3f;
    testPlatform().openPanelAnswers.push_back(good);
    terrain->chooseElevationData(this);
    ASSERT_TRUE(testPlatform().alerts.empty());
    ASSERT_EQ(terrain->heightMapSize, 32);
    EXPECT_TRUE(terrain->shownMapIsOpened());
    EXPECT_FLOAT_EQ(terrain->heightMap[31], 1.0f);
    EXPECT_FLOAT_EQ(terrain->heightMap[32 * 5], 0.0f);
    EXPECT_NEAR(terrain->recipe().mesh.heightScale, 31.0 / (32 * 10 / 512.0), 1e-3);
    EXPECT_EQ(terrain->recipe().mesh.waterHeight, 0.0f);

    const std::vector<float> shown = terrain->heightMap;
    const std::string bad = (pictures / "bad.asc").string();
    WriteFile(bad, "not a grid\n");
    terrain->openElevationData(bad);
    ASSERT_EQ(testPlatform().alerts.size(), 1u);
    EXPECT_NE(testPlatform().alerts[0].message.find("The elevation data bad.asc can't be opened: "),
              std::string::npos)
        << testPlatform().alerts[0].message;
    EXPECT_EQ(terrain->heightMap, shown);
}

// The standard output of a command that must succeed.
std::string Output(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "can't run " << command;
        return output;
    }
    char buffer[4096];
    for (size_t read; (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, read);
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return output;
}

// A height map of elevation data saved as .tif from the viewer is a GeoTIFF again, as gdalinfo reads
// it: the data's georeference and projection, its heights in metres; its facts beside it. Once a
// built map is on screen, a .tif is a plain one again.
TEST_F(FractalTerrainGL, AHeightMapExportOfElevationDataCarriesItsGeoreference) {
    buildFrom(64, 1);
    const std::string grid = RisingAsciiGrid("500000", "4000000"); // in UTM zone 33N
    const std::string ascii = (pictures / "slope.asc").string();
    const std::string data = (pictures / "slope.tif").string();
    WriteFile(ascii, grid);
    Output(std::string(HILLSCAPE_GDAL_TRANSLATE) + " -q -a_srs EPSG:32633 -of GTiff '" + ascii + "' '" +
           data + "'");
    terrain->opening().setElevationSide(32);
    terrain->openElevationData(data);
    ASSERT_TRUE(testPlatform().alerts.empty()) << testPlatform().alerts[0].message;

    const auto exported = [&](const std::string& name) {
        const std::string path = (pictures / name).string();
        testPlatform().savePanelAnswers.push_back(path);
        ExportActions(*terrain).exportHeightMap();
        EXPECT_TRUE(testPlatform().alerts.empty()) << testPlatform().alerts[0].message;
        return path;
    };
    const std::string georeferenced = exported("georeferenced.tif");
    const nlohmann::json info =
        nlohmann::json::parse(Output(std::string(HILLSCAPE_GDALINFO) + " -json -mm '" + georeferenced + "'"));
    EXPECT_EQ(info["size"], nlohmann::json::array({32, 32}));
    EXPECT_EQ(info["geoTransform"], nlohmann::json::array({500000.0, 10.0, 0.0, 4000320.0, 0.0, -10.0}));
    EXPECT_THAT(info["coordinateSystem"]["wkt"].get<std::string>(), testing::HasSubstr("UTM zone 33N"));
    EXPECT_NEAR(info["bands"][0]["computedMin"].get<double>(), 100.0, 1e-3);
    EXPECT_NEAR(info["bands"][0]["computedMax"].get<double>(), 131.0, 1e-3);
    std::ifstream sidecar(SidecarPath(georeferenced));
    const nlohmann::json facts = nlohmann::json::parse(sidecar);
    EXPECT_EQ(facts["elevation"]["geoTransform"], info["geoTransform"]);
    EXPECT_FALSE(facts.contains("recipe"));

    terrain->rebuild(this);
    const std::string plain = exported("plain.tif");
    const nlohmann::json plainInfo =
        nlohmann::json::parse(Output(std::string(HILLSCAPE_GDALINFO) + " -json '" + plain + "'"));
    EXPECT_FALSE(plainInfo.contains("coordinateSystem")) << plainInfo.dump();
    std::ifstream plainSidecar(SidecarPath(plain));
    EXPECT_FALSE(nlohmann::json::parse(plainSidecar).contains("elevation"));
}

// The file beside an export holds the recipe that rebuilds it; an opened map has none, so it gets no
// such file (a recipe of the last subdivision would rebuild another terrain), and a rebuild brings it
// back.
TEST_F(FractalTerrainGL, AnExportOfAnOpenedMapCarriesNoRecipe) {
    buildFrom(64, 1);
    const std::string opened = (pictures / "opened.tif").string();
    ExportHeightMap(opened, {std::vector<float>(size_t{64} * 64, 0.25f), 64});
    terrain->openHeightMap(opened);
    ASSERT_TRUE(testPlatform().alerts.empty());
    const std::string again = (pictures / "again.png").string();
    testPlatform().savePanelAnswers.push_back(again);
    ExportActions(*terrain).exportHeightMap();
    ASSERT_TRUE(std::filesystem::is_regular_file(again));
    EXPECT_FALSE(std::filesystem::exists(SidecarPath(again)));

    terrain->rebuild(this);
    const std::string rebuilt = (pictures / "rebuilt.png").string();
    testPlatform().savePanelAnswers.push_back(rebuilt);
    ExportActions(*terrain).exportHeightMap();
    EXPECT_TRUE(std::filesystem::is_regular_file(SidecarPath(rebuilt)));
}

// The choices kept for the save panels reach the File section's exports: a height map at a side, one for an
// engine in its format alone with its placement beside it, a preset's side it does not take refused
// by an alert with nothing written, and a mesh simplified into tiles with what was reached beside it.
TEST_F(FractalTerrainGL, TheExportChoicesShapeTheHeightMapAndTheMesh) {
    buildFrom(64, 1);
    const auto json = [](const std::filesystem::path& file) {
        std::ifstream in(SidecarPath(file.string()));
        return nlohmann::json::parse(in);
    };
    ExportActions actions(*terrain);
    const auto exportSized = [&actions](uint16_t side, std::string preset) {
        actions.heightMapChoices().side = side;
        actions.heightMapChoices().preset = std::move(preset);
        actions.exportHeightMap();
    };
    const std::filesystem::path resized = pictures / "resized.r16";
    testPlatform().savePanelAnswers.push_back(resized.string());
    exportSized(100, "");
    ASSERT_TRUE(testPlatform().alerts.empty()) << testPlatform().alerts[0].message;
    EXPECT_EQ(std::filesystem::file_size(resized), 100u * 100u * 2u);
    EXPECT_EQ(json(resized)["recipe"]["export"]["side"], 100);

    const std::filesystem::path unity = pictures / "unity.r16";
    testPlatform().savePanelAnswers.push_back(unity.string());
    exportSized(0, "Unity");
    ASSERT_TRUE(testPlatform().alerts.empty()) << testPlatform().alerts[0].message;
    EXPECT_EQ(testPlatform().savePanelRequests.back().types, std::vector<std::string>{"r16"});
    EXPECT_EQ(std::filesystem::file_size(unity), 129u * 129u * 2u); // the Unity side nearest to 128
    EXPECT_TRUE(json(unity)["heightMap"].contains("terrainHeight")) << json(unity).dump();

    const std::filesystem::path refused = pictures / "refused.r16";
    testPlatform().savePanelAnswers.push_back(refused.string());
    exportSized(100, "Unity");
    ASSERT_EQ(testPlatform().alerts.size(), 1u);
    EXPECT_NE(testPlatform().alerts[0].message.find("refused.r16"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(refused));

    const std::filesystem::path tiled = pictures / "tiled.stl";
    testPlatform().savePanelAnswers.push_back(tiled.string());
    ExportActions(*terrain).exportMesh({1.0f, 0, 2});
    ASSERT_EQ(testPlatform().alerts.size(), 1u);
    const std::vector<std::string> asked = testPlatform().savePanelRequests.back().sideFiles(tiled.string());
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked.front(), (pictures / "tiled-tile-0-0.stl").string());
    const nlohmann::json mesh = json(tiled)["mesh"];
    EXPECT_EQ(mesh["tiles"], 2);
    EXPECT_EQ(json(tiled)["recipe"]["export"], (nlohmann::json{{"meshError", 1.0}, {"meshTiles", 2}}));
    EXPECT_LE(mesh["largestVerticalError"].get<float>(), 1.0f);
    EXPECT_LT(mesh["triangles"].get<size_t>(), mesh["fullTriangles"].get<size_t>());
    for (const char* tile : {"tiled-tile-0-0.stl", "tiled-tile-1-1.stl"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(pictures / tile)) << tile;
    }
}

int CountNames(GLboolean (*isName)(GLuint)) {
    int count = 0;
    for (GLuint name = 1; name < 4096; ++name) {
        count += isName(name) ? 1 : 0;
    }
    return count;
}

TEST_F(FractalTerrainGL, SecondRebuildCreatesNoProgramOrTexture) {
    buildFrom(32, 1);
    const TerrainGLResources& resources = terrain->graphics();
    auto programNames = [&] {
        return std::array{resources.program(0), resources.program(1), resources.program(2),
                          resources.program(3)};
    };
    auto programs = programNames();
    auto textures = terrain->graphics().terrainTextureNames();
    GLuint heightTexture = terrain->graphics().heightTextureName();
    int programCount = CountNames([](GLuint n) { return glIsProgram(n); });
    int textureCount = CountNames([](GLuint n) { return glIsTexture(n); });
    terrain->rebuild(&terrain->subdivisionSlider);
    EXPECT_EQ(programNames(), programs);
    EXPECT_EQ(terrain->graphics().terrainTextureNames(), textures);
    EXPECT_EQ(terrain->graphics().heightTextureName(), heightTexture);
    EXPECT_EQ(CountNames([](GLuint n) { return glIsProgram(n); }), programCount);
    EXPECT_EQ(CountNames([](GLuint n) { return glIsTexture(n); }), textureCount);
}

TEST_F(FractalTerrainGL, PreparingForRebuildsLeavesTexturesAndBindingsAsTheyWere) {
    buildFrom(32, 1);
    glActiveTexture(GL_TEXTURE3);
    GLint boundBefore = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundBefore);
    const int textureCount = CountNames([](GLuint n) { return glIsTexture(n); });
    for (int time = 0; time < 2; ++time) {
        terrain->prepareForRebuilds();
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, boundBefore);
        EXPECT_EQ(CountNames([](GLuint n) { return glIsTexture(n); }), textureCount);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    glActiveTexture(GL_TEXTURE0);
    terrain->rebuild(&terrain->subdivisionSlider);
    glBindTexture(GL_TEXTURE_2D, terrain->graphics().heightTextureName());
    std::vector<float> texels(64 * 64);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_FLOAT, texels.data());
    EXPECT_EQ(texels, terrain->heightMap);
}

TEST_F(FractalTerrainGL, FilteringSwitchesHeightTextureAndRebuildKeepsIt) {
    auto expectFilters = [&](GLint expected) {
        glBindTexture(GL_TEXTURE_2D, terrain->graphics().heightTextureName());
        GLint minFilter = 0, magFilter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        EXPECT_EQ(minFilter, expected);
        EXPECT_EQ(magFilter, expected);
    };
    terrain->recipe().mesh.filterBilinearily = false;
    terrain->filter(nullptr);
    expectFilters(GL_NEAREST);
    terrain->recipe().mesh.filterBilinearily = true;
    terrain->filter(nullptr);
    expectFilters(GL_LINEAR);
    buildFrom(16, 1);
    expectFilters(GL_LINEAR);
}

// At the largest scale the slider allows, no raised vertex leaves the culling boxes: from a low pose
// beside the highest sample, looking at it, the culled frame is the unculled one, for every built-in
// picture and step count. Small views keep the big grids quick.
TEST_F(FractalTerrainGL, CullingHidesNothingAtTheLargestScale) {
    constexpr int kSmall = 160;
    scene->reshape({kSmall, kSmall});
    glViewport(0, 0, kSmall, kSmall);
    terrain->look().renderMode = 1;
    terrain->look().overlayHeightmap = false;
    auto frame = [&](bool culled) {
        globalSettings.disableVFC = culled ? 0 : 1;
        scene->render();
        std::vector<unsigned char> pixels(static_cast<size_t>(kSmall) * kSmall * 4);
        glReadPixels(0, 0, kSmall, kSmall, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    const size_t builtIns = terrain->sourcePopup.titles.size() - 1; // the last entry opens a file
    for (size_t picture = 0; picture < builtIns; ++picture) {
        terrain->sourcePopup.selectItemAtIndex(static_cast<int>(picture));
        terrain->chooseSourceImage(&terrain->sourcePopup);
        for (int steps = static_cast<int>(terrain->subdivisionSlider.minValue);
             steps <= static_cast<int>(terrain->subdivisionSlider.maxValue); ++steps) {
            terrain->subdivisionSlider.setIntValue(steps);
            terrain->rebuild(&terrain->subdivisionSlider);
            terrain->scaleSlider.setDoubleValue(terrain->scaleSlider.maxValue);
            const auto peak = std::max_element(terrain->heightMap.begin(), terrain->heightMap.end(),
                                               [](float a, float b) { return std::fabs(a) < std::fabs(b); });
            const int n = terrain->heightMapSize;
            const auto index = static_cast<int>(peak - terrain->heightMap.begin());
            const float x = -256.0f + (index % n) * 512.0f / n;
            const float z = -256.0f + (index / n) * 512.0f / n;
            const float top = *peak * terrain->scaleSlider.floatValue();
            scene->camera().setPosition({x + 120.0f, top + 10.0f, z});
            scene->camera().setRotation({-8.0f, 90.0f, 0.0f}); // along -x, a little down
            SCOPED_TRACE(testing::Message() << terrain->sourcePopup.titles[picture] << ", " << steps
                                            << " steps, scale " << terrain->scaleSlider.doubleValue());
            EXPECT_GT(top, 50.0f); // the pose really looks at a high peak
            EXPECT_TRUE(frame(true) == frame(false));
        }
    }
    globalSettings.disableVFC = 0;
    scene->reshape({kHeadlessWidth, kHeadlessHeight});
    glViewport(0, 0, kHeadlessWidth, kHeadlessHeight);
}

// The filter reaches the terrain itself, not only the overlay: grid vertices sit between texel
// centres, so linear filtering blends neighbouring heights and the shaded frame changes.
TEST_F(FractalTerrainGL, FilterSettingChangesTheDrawnTerrain) {
    buildFrom(64, 0);
    terrain->look().renderMode = 1;
    terrain->look().overlayHeightmap = false;
    auto frameWithFilter = [&](bool bilinear) {
        terrain->recipe().mesh.filterBilinearily = bilinear;
        terrain->filter(nullptr);
        simulation->resetCamera();
        scene->render();
        std::vector<unsigned char> frame(static_cast<size_t>(kHeadlessWidth) * kHeadlessHeight * 4);
        glReadPixels(0, 0, kHeadlessWidth, kHeadlessHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        return frame;
    };
    std::vector<unsigned char> nearest = frameWithFilter(false);
    std::vector<unsigned char> linear = frameWithFilter(true);
    size_t differing = 0;
    for (size_t i = 0; i < nearest.size(); i += 4) {
        differing += !std::equal(&nearest[i], &nearest[i + 3], &linear[i]);
    }
    EXPECT_GT(differing, nearest.size() / 4 / 20) << "of " << nearest.size() / 4 << " pixels";
}

TEST_F(FractalTerrainGL, WireframeModeDrawsOncePassAddsSecondDraw) {
    buildFrom(16, 0);
    terrain->look().renderMode = 0;
    terrain->look().addWireframe = true;
    GLuint once = drawFrame();
    EXPECT_GT(once, 0u);
    EXPECT_EQ(globalSettings.wireframe, 1);
    terrain->look().renderMode = 1;
    terrain->look().addWireframe = false;
    EXPECT_EQ(drawFrame(), once);
    EXPECT_EQ(globalSettings.wireframe, 0);
    for (uint8_t mode : {1, 2, 3}) {
        terrain->look().renderMode = mode;
        terrain->look().addWireframe = true;
        EXPECT_EQ(drawFrame(), 2 * once) << int(mode);
        EXPECT_EQ(globalSettings.wireframe, 1); // stays set until the next frame begins
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    }
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    EXPECT_TRUE(terrain->frameTimingField.stringValue.ends_with(" fps)"));
}

// The Layers section's overlay shows a map of the terrain in the view's lower-left corner, made from
// the rules as they are; off, the frame is the one drawn before.
TEST_F(FractalTerrainGL, TheOverlayShowsTheLayersAndOffIsTheOldFrame) {
    buildFrom(64, 1);
    terrain->look().renderMode = 1;
    const auto frame = [&] {
        simulation->resetCamera();
        scene->render();
        return ReadViewportRgb();
    };
    using Rgb = std::array<uint8_t, 3>;
    const auto pixel = [](const RgbPixels& shown, uint32_t fromTop, uint32_t column) {
        const size_t i = (size_t{fromTop} * shown.width + column) * 3;
        return Rgb{shown.rgb[i], shown.rgb[i + 1], shown.rgb[i + 2]};
    };
    const auto corner = [&](const RgbPixels& shown) { return pixel(shown, shown.height - 1, 0); };
    const RgbPixels before = frame();

    // Rock on every slope, no snow (no flow without erosion), then snow everywhere over it.
    terrain->splatRules.rock = LayerRule{.softness = 0.0f};
    terrain->splatRules.snow.flow = {0.5f, 1.0f};
    terrain->splatRules.snow.softness = 0.0f;
    terrain->look().overlayMap = MapOverlay::splat;
    const RgbPixels rock = frame();
    EXPECT_EQ(corner(rock), (Rgb{128, 122, 115}));
    EXPECT_EQ(pixel(rock, 0, rock.width - 1), pixel(before, 0, before.width - 1)) << "not in the corner";
    terrain->splatRules.snow = LayerRule{.softness = 0.0f};
    EXPECT_EQ(corner(frame()), (Rgb{245, 245, 250}));

    // Normals face up: blue over its middle, the other two about it.
    terrain->look().overlayMap = MapOverlay::normals;
    const Rgb normal = corner(frame());
    EXPECT_GT(normal[2], 128) << int(normal[0]) << " " << int(normal[1]) << " " << int(normal[2]);
    terrain->look().overlayMap = MapOverlay::colours;
    EXPECT_NE(corner(frame()), normal);

    terrain->look().overlayMap = MapOverlay::off;
    const RgbPixels after = frame();
    EXPECT_TRUE(after.rgb == before.rgb) << "the frame without the overlay changed";
}

TEST_F(FractalTerrainGL, FirstFrameAtSizeLoadsMeshAndWidensBoxesOnce) {
    buildFrom(32, 1); // grid_64, entry 2
    auto& entry = terrain->terrainMeshes()[2];
    if (std::holds_alternative<std::string>(entry)) {
        EXPECT_EQ(std::get<std::string>(entry), "grid_64");
    }
    drawFrame();
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<Octree>>(entry));
    Octree* mesh = std::get<std::shared_ptr<Octree>>(entry).get();
    const octree_node* nodes = OctreeNodes(mesh->octree());
    std::vector<float> extents;
    for (uint32_t i = 0; i < mesh->octree()->nodeCount; ++i) {
        extents.push_back(nodes[i].aabbExtentY);
    }
    EXPECT_EQ(extents[0], 100.0f); // the grid file's boxes are flat
    buildFrom(16, 0);
    drawFrame();
    buildFrom(32, 1);
    drawFrame();
    EXPECT_EQ(std::get<std::shared_ptr<Octree>>(entry).get(), mesh);
    for (uint32_t i = 0; i < mesh->octree()->nodeCount; ++i) {
        EXPECT_EQ(nodes[i].aabbExtentY, extents[i]) << i;
    }
}

TEST(FractalTerrainText, FrameTiming) {
    EXPECT_EQ(FractalTerrain::frameTimingText(1000000), "1.00 ms (1000.0 fps)");
    EXPECT_EQ(FractalTerrain::frameTimingText(16667000), "16.67 ms (60.0 fps)");
}

TEST_F(FractalTerrainGL, WheelAndDragFlyTheCamera) {
    Camera& camera = scene->camera();
    simulation->resetCamera();
    simulation->scrollWheel({0, 0, 0.0f, 1.0f});
    EXPECT_FLOAT_EQ(simulation->speed(), 0.01f);
    simulation->scrollWheel({0, 0, 0.0f, -3.0f});
    EXPECT_FLOAT_EQ(simulation->speed(), -0.02f);
    vector3f look = camera.getLookAt();
    simulation->update();
    EXPECT_NEAR(camera.position().x, 300.0f - 0.02f * look.x, 1e-4f); // negative speed: backwards

    simulation->mouseDragged({0, 0, 10.0f, 0.0f});
    EXPECT_EQ(camera.rotation(), vector3f(-45, 89, 0));
    simulation->mouseDragged({0, 0, 0.0f, -20.0f});
    EXPECT_EQ(camera.rotation(), vector3f(-43, 89, 0));

    vector3f position = camera.position();
    terrain->stopCamera(nullptr);
    EXPECT_EQ(simulation->speed(), 0.0f);
    simulation->update();
    EXPECT_EQ(camera.position(), position);
    EXPECT_EQ(camera.rotation(), vector3f(-43, 89, 0));

    simulation->scrollWheel({0, 0, 0.0f, 5.0f});
    terrain->resetCamera(nullptr);
    EXPECT_EQ(simulation->speed(), 0.0f);
    EXPECT_EQ(camera.position(), vector3f(300, 250, 0));
    EXPECT_EQ(camera.rotation(), vector3f(-45, 90, 0));
}
// Held camera keys fly through pressedKeys, 2 units a frame at 60 Hz, while F3 to F6 still toggle
// once per press.
TEST_F(FractalTerrainGL, HeldCameraKeysFlyEachFrameBesideTheDebugKeys) {
    Camera& camera = scene->camera();
    double now = 0.0;
    simulation->useClock([&now] { return now += 1.0 / 60.0; });
    simulation->resetCamera();
    const vector3f look = camera.getLookAt();
    const uint8_t boxes = globalSettings.displayOctree;
    pressedKeys = {"119"}; // w held
    scene->update();
    EXPECT_NEAR(glm::distance(camera.position(), vector3f(300, 250, 0) + look * 2.0f), 0.0f, 1e-4f);
    pressedKeys.push_back(std::to_string(0xF708)); // F5 pressed while w is held
    scene->update();
    EXPECT_EQ(globalSettings.displayOctree, boxes ? 0 : 1);
    EXPECT_EQ(pressedKeys, std::vector<std::string>{"119"});
    scene->update();
    EXPECT_EQ(globalSettings.displayOctree, boxes ? 0 : 1);
    EXPECT_NEAR(glm::distance(camera.position(), vector3f(300, 250, 0) + look * 6.0f), 0.0f, 1e-3f);
    pressedKeys = {std::to_string(0xF800), "101"}; // Shift and e: up, five times as far
    const vector3f before = camera.position();
    scene->update();
    EXPECT_EQ(camera.position(), before + vector3f(0.0f, 10.0f, 0.0f));
    pressedKeys.clear();
    const vector3f still = camera.position();
    scene->update();
    EXPECT_EQ(camera.position(), still);
    globalSettings.displayOctree = boxes;
    simulation->resetCamera();
    simulation->useClock(TerrainSimulation::steadySeconds);
}

// The keys fly the same distance per second at any frame rate (per frame they flew 10 units a
// second at 2.7 frames per second and 25 at 12.6); a stall flies no further than half a second.
TEST_F(FractalTerrainGL, HeldCameraKeysFlyTheSameDistancePerSecondAtAnyFrameRate) {
    struct Case {
        double framesPerSecond;
        double seconds;
        float distance;
    };
    const Case cases[] = {{2.7, 10.0, 1200.0f},
                          {12.6, 5.0, 600.0f},
                          {60.0, 1.0, 120.0f},
                          {144.0, 2.0, 240.0f},
                          {0.5, 4.0, 120.0f}};
    Camera& camera = scene->camera();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.framesPerSecond);
        double now = 0.0;
        simulation->useClock([&now] { return now; });
        simulation->resetCamera();
        const vector3f start = camera.position();
        pressedKeys = {"100"}; // d held: sideways, level with the ground
        scene->update();       // the clock starts with the first frame
        const vector3f first = camera.position();
        const int frames = static_cast<int>(std::lround(c.seconds * c.framesPerSecond));
        for (int i = 0; i < frames; ++i) {
            now += 1.0 / c.framesPerSecond;
            scene->update();
        }
        EXPECT_NEAR(glm::distance(camera.position(), first), c.distance, c.distance * 1e-4f);
        EXPECT_NEAR(glm::distance(first, start), 2.0f, 1e-4f);
    }
    pressedKeys.clear();
    simulation->resetCamera();
    simulation->useClock(TerrainSimulation::steadySeconds);
}

// A dropped file goes through the chooser's tests: an accepted one becomes the picture as if chosen
// in the file chooser, a refused one shows the same alert and leaves the terrain as it was.
TEST_F(FractalTerrainGL, ADroppedPictureIsTestedLikeAChosenOne) {
    const std::string good = (pictures / "dropped.png").string();
    std::vector<unsigned char> pixels(32 * 32, 128);
    ASSERT_NE(stbi_write_png(good.c_str(), 32, 32, 1, pixels.data(), 32), 0);
    terrain->chooseDroppedImage(good);
    EXPECT_TRUE(testPlatform().alerts.empty());
    EXPECT_EQ(terrain->sourceImagePath, good);
    EXPECT_EQ(terrain->sourceImageSize, 32);
    EXPECT_EQ(terrain->heightMapSize, 32);
    EXPECT_EQ(terrain->sourcePopup.indexOfSelectedItem(), 4);
    EXPECT_TRUE(testPlatform().openPanelRequests.empty());

    const std::string wide = (pictures / "wide.png").string();
    ASSERT_NE(stbi_write_png(wide.c_str(), 32, 16, 1, pixels.data(), 32), 0);
    const std::string text = (pictures / "notes.png").string();
    WriteFile(text, "not a picture");
    for (const std::string& bad : {wide, text}) {
        testPlatform().clear();
        terrain->chooseDroppedImage(bad);
        ASSERT_EQ(testPlatform().alerts.size(), 1u) << bad;
        EXPECT_EQ(testPlatform().alerts[0].title, "Fractal Terrain");
        EXPECT_EQ(terrain->sourceImagePath, good);
        EXPECT_EQ(terrain->sourceImageSize, 32);
    }
    EXPECT_EQ(testPlatform().alerts[0].message,
              "The file selected doesn't seem to be a valid image file. Please try again.");
    terrain->sourcePopup.selectItemAtIndex(0);
    terrain->chooseSourceImage(&terrain->sourcePopup);
}

} // namespace
