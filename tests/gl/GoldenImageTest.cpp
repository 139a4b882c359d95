// Each render mode drawn from the start pose, compared with a committed picture.
//
// Tolerance: llvmpipe's rasterisation and float rounding vary a little with the CPU's vector width
// and the Mesa release, which moves triangle edges by a pixel and shifts colours by a few levels.
// The frame is therefore compared after a 4 x 4 box reduction, and passes when the mean absolute
// difference per channel is at most 3 levels and at most 1 % of the reduced pixels differ by more
// than 24 levels in some channel. A wrong mode, a flipped texel mapping, missing lighting or a
// broken blend changes far more than that.
//
// HILLSCAPE_UPDATE_GOLDEN=1 writes the current frames as the new pictures. They were last written when
// the vertex stage began to map the grid's extent onto the height texture's 0..1 range (so the
// filtering switch shows): with nearest filtering the heights stay the same, but the normals of the
// last row and column of vertices now take their left and upper neighbours from the edge texels.
// lod_mode0.png alone was written again when the level of detail took each node's own error: the
// wireframe shows the coarser patches over the lakes, while the shaded modes stayed as they were.
#include "engine/Globals.h"
#include "engine/Scene.h"
#include "support/HeadlessContext.h"
#include "support/ReducedFrame.h"
#include "support/TerrainWorld.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
void DrawMode(TerrainWorld& world, uint8_t mode) {
    FractalTerrain& terrain = *world.terrain;
    terrain.look().renderMode = mode;
    terrain.look().addWireframe = false;
    terrain.look().overlayHeightmap = false;
    world.simulation->resetCamera();
    scene->render();
}

// Compares every mode with its picture, "<prefix><mode>.png"; prints what differs and returns the
// number of faults.
int CompareModesWithPictures(const std::string& prefix) {
    TerrainWorld& world = SharedTerrainWorld();
    FractalTerrain& terrain = *world.terrain;
    // The first built-in picture without subdivision: no noise, so every run draws the same terrain.
    terrain.sourcePopup.selectItemAtIndex(0);
    terrain.chooseSourceImage(&terrain.sourcePopup);
    terrain.waterSlider.setDoubleValue(0.1);
    terrain.scaleSlider.setDoubleValue(60.0);
    const bool update = std::getenv("HILLSCAPE_UPDATE_GOLDEN") != nullptr;
    int faults = terrain.recipe().subdivisionSteps == 0 ? 0 : 1;
    std::vector<std::vector<unsigned char>> frames;
    for (uint8_t mode = 0; mode < 4; ++mode) {
        DrawMode(world, mode);
        std::vector<unsigned char> frame = ReducedFrame();
        std::string path =
            std::string(HILLSCAPE_SOURCE_DIR) + "/tests/gl/golden/" + prefix + std::to_string(mode) + ".png";
        if (update) {
            stbi_write_png(path.c_str(), kReducedWidth, kReducedHeight, 3, frame.data(), kReducedWidth * 3);
        }
        int width = 0, height = 0, channels = 0;
        unsigned char* golden = stbi_load(path.c_str(), &width, &height, &channels, 3);
        if (golden == nullptr || width != kReducedWidth || height != kReducedHeight) {
            std::fprintf(stderr, "mode %d: no picture of %dx%d at %s\n", mode, kReducedWidth, kReducedHeight,
                         path.c_str());
            stbi_image_free(golden);
            return faults + 1;
        }
        const FrameDifference difference = CompareReducedFrames(frame.data(), golden);
        stbi_image_free(golden);
        if (!difference.withinTolerance()) {
            std::fprintf(stderr, "%s%d: mean difference %.2f, %d pixels far off\n", prefix.c_str(), mode,
                         difference.mean, difference.farPixels);
            ++faults;
        }
        frames.push_back(std::move(frame));
    }
    // The modes must look different from each other, and none may be blank.
    for (size_t a = 0; a < frames.size(); ++a) {
        if (*std::max_element(frames[a].begin(), frames[a].end()) == 0) {
            std::fprintf(stderr, "mode %zu is blank\n", a);
            ++faults;
        }
        for (size_t b = a + 1; b < frames.size(); ++b) {
            if (frames[a] == frames[b]) {
                std::fprintf(stderr, "modes %zu and %zu look the same\n", a, b);
                ++faults;
            }
        }
    }
    return faults;
}

// Drawn in a fresh child process, so the GL state is the viewer's and not what other tests left.
TEST(GoldenImage, EveryRenderModeMatchesItsPicture) {
    EXPECT_EXIT(std::exit(CompareModesWithPictures("mode")), testing::ExitedWithCode(0), "");
}

// The same with the level of detail at the panel's largest error, 16 pixels, so that the start pose
// shows coarser levels and their morphing; the same tolerance, for the same reasons.
TEST(GoldenImage, EveryRenderModeWithTheLevelOfDetailMatchesItsPicture) {
    EXPECT_EXIT(
        {
            FractalTerrain& terrain = *SharedTerrainWorld().terrain;
            terrain.look().levelOfDetail = true;
            terrain.look().lodTolerance = 16.0f;
            std::exit(CompareModesWithPictures("lod_mode"));
        },
        testing::ExitedWithCode(0), "");
}
} // namespace
