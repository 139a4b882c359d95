// The terrain drawn with the level of detail: no cracks between patches of different levels, and no
// popping when patches change level.
#include "app/FractalTerrain.h"
#include "app/TerrainSimulation.h"
#include "engine/Globals.h"
#include "engine/Scene.h"
#include "support/HeadlessContext.h"
#include "support/ReducedFrame.h"
#include "support/TerrainWorld.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

namespace {
struct Pose {
    vector3f position;
    vector3f rotation;
};

// Looking from inside the map toward its far edges, every column of the view shows terrain from its
// bottom up to the silhouette: a background pixel below a terrain pixel is a gap in the surface.
int GapsBelowTheSilhouette(const std::vector<unsigned char>& frame, int& firstX, int& firstY) {
    auto background = [&](int x, int y) {
        const unsigned char* p = &frame[(static_cast<size_t>(y) * kHeadlessWidth + x) * 3];
        return p[0] == 255 && p[1] == 0 && p[2] == 255;
    };
    int gaps = 0;
    for (int x = 0; x < kHeadlessWidth; ++x) {
        bool terrainAbove = false;
        for (int y = kHeadlessHeight - 1; y >= 0; --y) { // GL rows: top row last
            if (!background(x, y)) {
                terrainAbove = true;
            } else if (terrainAbove && gaps++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    }
    return gaps;
}

class TerrainLodGL : public testing::Test {
  protected:
    // The first built-in picture without noise, low relief, coarse levels in view from low poses.
    void SetUp() override {
        TerrainWorld& world = SharedTerrainWorld();
        terrain = world.terrain.get();
        if (terrain->sourcePopup.indexOfSelectedItem() != 0 || terrain->recipe().subdivisionSteps != 0 ||
            terrain->heightMapSize == 0) {
            terrain->sourcePopup.selectItemAtIndex(0);
            terrain->chooseSourceImage(&terrain->sourcePopup);
        }
        terrain->look().renderMode = 1;
        terrain->waterSlider.setDoubleValue(0.1);
        terrain->scaleSlider.setDoubleValue(20.0);
        terrain->look().levelOfDetail = true;
        terrain->look().lodTolerance = 16.0f;
    }
    void TearDown() override {
        terrain->look().levelOfDetail = false;
        terrain->look().lodTolerance = 1.0f;
        terrain->scaleSlider.setDoubleValue(60.0);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    }

    static void drawAt(const Pose& pose) {
        scene->camera().setPosition(pose.position);
        scene->camera().setRotation(pose.rotation);
        scene->render();
    }

    std::set<uint8_t> levelsDrawn() const {
        std::set<uint8_t> levels;
        for (const LodPatch& patch : terrain->lod().patches()) {
            levels.insert(patch.level);
        }
        return levels;
    }

    std::set<std::tuple<float, float, uint8_t, uint8_t>> selection() const {
        std::set<std::tuple<float, float, uint8_t, uint8_t>> patches;
        for (const LodPatch& patch : terrain->lod().patches()) {
            patches.insert({patch.originX, patch.originZ, patch.level, patch.quadrants});
        }
        return patches;
    }

    // From every pose, every column of the view shows terrain from its bottom up to the silhouette,
    // with a boundary of levels in view.
    template <size_t N> void expectNoGapsFrom(const Pose (&poses)[N]) const {
        for (const Pose& pose : poses) {
            glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
            drawAt(pose);
            EXPECT_GE(levelsDrawn().size(), 2u) << "no level boundary in view from " << pose.position.x;
            std::vector<unsigned char> frame(static_cast<size_t>(kHeadlessWidth) * kHeadlessHeight * 3);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, kHeadlessWidth, kHeadlessHeight, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
            int x = -1, y = -1;
            EXPECT_EQ(GapsBelowTheSilhouette(frame, x, y), 0)
                << "from (" << pose.position.x << ", " << pose.position.y << ", " << pose.position.z
                << "), first gap at pixel " << x << ", " << y;
        }
    }

    FractalTerrain* terrain = nullptr;
};

// Low poses looking across the map toward its edges, with coarser levels in view.
const Pose kAcrossTheMap[] = {{{0.0f, 40.0f, 0.0f}, {-10.0f, -45.0f, 0.0f}},
                              {{0.0f, 25.0f, 0.0f}, {-12.0f, 135.0f, 0.0f}},
                              {{200.0f, 60.0f, 30.0f}, {-15.0f, 90.0f, 0.0f}}};

TEST_F(TerrainLodGL, NoBackgroundShowsThroughTheTerrainWhereLevelsMeet) {
    expectNoGapsFrom(kAcrossTheMap);
}

// The same on a 4096 map, drawn through the level of detail alone, with its finest patches a
// sixteenth of the small map's cells and seven levels.
TEST_F(TerrainLodGL, NoBackgroundShowsThroughTheTerrainWhereLevelsMeetOnA4096Map) {
    terrain->recipe().largeMaps = true;
    terrain->largeMapsChanged(&terrain->recipe().largeMaps);
    terrain->subdivisionSlider.setIntValue(4);
    terrain->rebuild(&terrain->subdivisionSlider);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (terrain->preparingMap() && std::chrono::steady_clock::now() < deadline) {
        drawAt(kAcrossTheMap[0]);
        std::this_thread::yield();
    }
    ASSERT_EQ(terrain->lod().mapSize(), 4096u);
    expectNoGapsFrom(kAcrossTheMap);
    EXPECT_GE(*levelsDrawn().rbegin(), 3) << "too few of the large map's levels in view";
    terrain->recipe().largeMaps = false;
    terrain->largeMapsChanged(&terrain->recipe().largeMaps);
}

// Culling off (F6) draws every patch in range, the box overlay (F5) draws lines over the terrain and
// leaves lighting on and the program as it was, and the counts tell both drawings apart.
TEST_F(TerrainLodGL, CullingSwitchAndBoxOverlayActOnThePatches) {
    const Pose quarter{{0.0f, 40.0f, 0.0f}, {-10.0f, -45.0f, 0.0f}};
    drawAt(quarter);
    const TriangleCounts culled = terrain->trianglesDrawn();
    const std::vector<unsigned char> plain = ReducedFrame();
    globalSettings.disableVFC = 1;
    drawAt(quarter);
    const TriangleCounts unculled = terrain->trianglesDrawn();
    globalSettings.disableVFC = 0;
    EXPECT_GT(unculled.drawn, culled.drawn);
    EXPECT_EQ(unculled.fullDetail, 2u * terrain->heightMapSize * terrain->heightMapSize);
    EXPECT_LT(culled.fullDetail, unculled.fullDetail);
    EXPECT_EQ(FrameDifference().farPixels,
              CompareReducedFrames(plain.data(), ReducedFrame().data()).farPixels)
        << "culling changed the picture";
    globalSettings.displayOctree = 1;
    drawAt(quarter);
    globalSettings.displayOctree = 0;
    EXPECT_GT(CompareReducedFrames(plain.data(), ReducedFrame().data()).farPixels, 0) << "no boxes drawn";
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    terrain->look().levelOfDetail = false;
    drawAt(quarter);
    EXPECT_EQ(terrain->trianglesDrawn().drawn, culled.fullDetail) << "the full-detail count at the same pose";
}

// Along a path low over the terrain, each small step at which patches change level changes the frame
// no more than the same step does at full detail: the morph has already taken the patch to the
// coarser shape (without it, a step shows pixels far off where the shape jumps).
TEST_F(TerrainLodGL, AStepAcrossAChangeOfLevelChangesTheFrameLittle) {
    terrain->look().lodTolerance = 200.0f; // coarse levels close by, so a jump would be large
    Pose pose{{230.0f, 30.0f, 20.0f}, {-12.0f, 90.0f, 0.0f}};
    drawAt(pose);
    auto before = selection();
    std::vector<unsigned char> frameBefore = ReducedFrame();
    int changes = 0;
    for (int step = 0; step < 200 && changes < 3; ++step) {
        Pose next = pose;
        next.position.x -= 0.25f;
        drawAt(next);
        std::vector<unsigned char> frameAfter = ReducedFrame();
        auto after = selection();
        if (after != before) {
            ++changes;
            const FrameDifference lodStep = CompareReducedFrames(frameBefore.data(), frameAfter.data());
            terrain->look().levelOfDetail = false;
            drawAt(pose);
            std::vector<unsigned char> fullBefore = ReducedFrame();
            drawAt(next);
            const FrameDifference fullStep = CompareReducedFrames(fullBefore.data(), ReducedFrame().data());
            terrain->look().levelOfDetail = true;
            EXPECT_LE(lodStep.farPixels, fullStep.farPixels) << "step " << step;
            EXPECT_LE(lodStep.mean, 1.25 * fullStep.mean + 0.05) << "step " << step;
            drawAt(next);
            frameAfter = ReducedFrame();
        }
        pose = next;
        before = std::move(after);
        frameBefore = std::move(frameAfter);
    }
    EXPECT_EQ(changes, 3) << "too few changes of level along the path";
}
} // namespace
