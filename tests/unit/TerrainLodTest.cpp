#include "app/TerrainLod.h"
#include "engine/FrustumCulling.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>

namespace {
constexpr uint32_t kSide = 256;
constexpr float kScale = 30.0f;
const matrix44f kProjection = glm::perspective(glm::radians(45.0f), 1.6f, 1.0f, 2000.0f);

// Gentle hills, level at the map's edges (where the last vertices repeat the edge samples): every
// level's error is small, so a view low over them shows several levels.
std::vector<float> Hills(uint32_t side = kSide) {
    std::vector<float> heights(size_t{side} * side);
    const float wave = 2.0f * 3.14159265f / static_cast<float>(side - 1);
    for (uint32_t row = 0; row < side; ++row) {
        for (uint32_t column = 0; column < side; ++column) {
            heights[size_t{row} * side + column] =
                0.5f + 0.4f * std::cos(2.0f * wave * static_cast<float>(column)) *
                           std::cos(wave * static_cast<float>(row));
        }
    }
    return heights;
}

// The guarantees hold for today's maps and the large ones.
constexpr uint32_t kSides[] = {kSide, 4096};

LodView ViewFrom(const vector3f& camera) {
    LodView view;
    view.camera = camera;
    view.projection = kProjection;
    view.viewportHeight = 800.0f;
    view.heightScale = kScale;
    view.waterHeight = 0.0f;
    return view;
}

// Every selected quadrant as the square of finest quadrant cells it covers, with its level.
struct Area {
    uint32_t x0, z0, side; // in cells of the finest level's quadrants
    uint32_t level;
};

std::vector<Area> Areas(const TerrainLod& lod) {
    std::vector<Area> areas;
    const float cell =
        512.0f / static_cast<float>(lod.mapSize()) * static_cast<float>(lod.patchCells()) / 2.0f;
    for (const LodPatch& patch : lod.patches()) {
        const uint32_t side = 1u << patch.level;
        for (uint32_t q = 0; q < 4; ++q) {
            if (patch.quadrants & (1u << q)) {
                const uint32_t x0 = static_cast<uint32_t>(std::lround((patch.originX + 256.0f) / cell));
                const uint32_t z0 = static_cast<uint32_t>(std::lround((patch.originZ + 256.0f) / cell));
                areas.push_back({x0 + (q & 1u) * side, z0 + (q >> 1) * side, side, patch.level});
            }
        }
    }
    return areas;
}

// The level drawn over each finest quadrant cell; -1 where nothing is, -2 where two areas overlap.
std::vector<int> LevelMap(const TerrainLod& lod, uint32_t& cellsPerSide) {
    cellsPerSide = 2 * lod.mapSize() / lod.patchCells();
    std::vector<int> levels(size_t{cellsPerSide} * cellsPerSide, -1);
    for (const Area& area : Areas(lod)) {
        for (uint32_t z = area.z0; z < area.z0 + area.side; ++z) {
            for (uint32_t x = area.x0; x < area.x0 + area.side; ++x) {
                int& level = levels[z * cellsPerSide + x];
                level = level == -1 ? static_cast<int>(area.level) : -2;
            }
        }
    }
    return levels;
}

TEST(TerrainLod, WithoutCullingTheAreasTileTheMapOnceWithNeighboursAtMostOneLevelApart) {
    for (const uint32_t mapSide : kSides) {
        SCOPED_TRACE(mapSide);
        TerrainLod lod;
        lod.setHeightMap(Hills(mapSide), mapSide, false);
        lod.select(ViewFrom({-200.0f, 30.0f, -180.0f}));
        uint32_t side = 0;
        const std::vector<int> levels = LevelMap(lod, side);
        std::map<int, int> used;
        for (uint32_t z = 0; z < side; ++z) {
            for (uint32_t x = 0; x < side; ++x) {
                const int level = levels[z * side + x];
                ASSERT_GE(level, 0) << "cell " << x << ", " << z
                                    << (level == -1 ? " uncovered" : " covered twice");
                ++used[level];
                if (x + 1 < side) {
                    EXPECT_LE(std::abs(level - levels[z * side + x + 1]), 1) << "at " << x << ", " << z;
                }
                if (z + 1 < side) {
                    EXPECT_LE(std::abs(level - levels[(z + 1) * side + x]), 1) << "at " << x << ", " << z;
                }
            }
        }
        EXPECT_GE(used.size(), 3u) << "the view should show several levels";
    }
}

// The lowest and highest raised sample within a texel of the ground segment from start to end: the
// heights its vertices can take (water at 0).
std::pair<float, float> RaisedRange(const std::vector<float>& heights, uint32_t mapSide,
                                    const vector3f& start, const vector3f& end) {
    const auto index = [&](float world, int spare) {
        const int at = static_cast<int>(std::floor((world + 256.0f) / 512.0f * static_cast<float>(mapSide)));
        return static_cast<uint32_t>(std::clamp(at + spare, 0, static_cast<int>(mapSide) - 1));
    };
    float low = 1e9f, high = -1e9f;
    for (uint32_t row = index(std::min(start.z, end.z), -1); row <= index(std::max(start.z, end.z), 1);
         ++row) {
        for (uint32_t column = index(std::min(start.x, end.x), -1);
             column <= index(std::max(start.x, end.x), 1); ++column) {
            low = std::min(low, heights[size_t{row} * mapSide + column] * kScale);
            high = std::max(high, heights[size_t{row} * mapSide + column] * kScale);
        }
    }
    return {low, high};
}

// Where a level-l area meets a level-(l+1) area, the shader's morph factor is 1 on the fine side and
// 0 on the coarse side for every point the shared edge can hold (its ground line at any height of the
// surface under it): then both sides have the same vertices and nothing cracks.
TEST(TerrainLod, SharedEdgesBetweenLevelsLieWhereTheFineSideIsFullyMorphedAndTheCoarseNotAtAll) {
    for (const uint32_t mapSide : kSides) {
        SCOPED_TRACE(mapSide);
        TerrainLod lod;
        const std::vector<float> heights = Hills(mapSide);
        lod.setHeightMap(heights, mapSide, false);
        const LodView view = ViewFrom({-200.0f, 30.0f, -180.0f});
        lod.select(view);
        uint32_t side = 0;
        const std::vector<int> levels = LevelMap(lod, side);
        const float cell = 512.0f / static_cast<float>(side);
        int boundaries = 0;
        for (uint32_t z = 0; z < side; ++z) {
            for (uint32_t x = 0; x < side; ++x) {
                for (int axis = 0; axis < 2; ++axis) {
                    const uint32_t nx = x + (axis == 0), nz = z + (axis == 1);
                    if (nx >= side || nz >= side) {
                        continue;
                    }
                    const int a = levels[z * side + x], b = levels[nz * side + nx];
                    if (a == b) {
                        continue;
                    }
                    ++boundaries;
                    const uint32_t fine = static_cast<uint32_t>(std::min(a, b));
                    // The edge's ground segment, at the lowest and highest raised surface under it.
                    const vector3f start(-256.0f + nx * cell, 0.0f, -256.0f + nz * cell);
                    const vector3f along = axis == 0 ? vector3f(0, 0, cell) : vector3f(cell, 0, 0);
                    const auto [low, high] = RaisedRange(heights, mapSide, start, start + along);
                    for (float t = 0.0f; t <= 1.0f; t += 0.125f) {
                        for (float y : {low, high}) {
                            vector3f point = start + t * along;
                            point.y = y;
                            const float distance = glm::length(point - view.camera);
                            EXPECT_GE(distance, lod.morphEndAt(fine, point.x, point.z))
                                << "level " << fine << " edge point not morphed";
                            EXPECT_LE(distance, lod.morphStartAt(fine + 1, point.x, point.z))
                                << "level " << fine + 1 << " edge point morphing";
                        }
                    }
                }
            }
        }
        EXPECT_GT(boundaries, 0);
    }
}

// The bound of the header: an error e at distance d shows as at most F (1 + tx^2 + ty^2) e / d pixels.
TEST(TerrainLod, EveryLevelAppearsOnlyWhereItsErrorShowsAsLessThanTheTolerance) {
    TerrainLod lod;
    lod.setHeightMap(Hills(), kSide, false);
    for (float tolerance : {1.0f, 4.0f}) {
        LodView view = ViewFrom({0.0f, 60.0f, 0.0f});
        view.tolerance = tolerance;
        lod.select(view);
        const float tx = 1.0f / kProjection[0][0], ty = 1.0f / kProjection[1][1];
        const float pixelsPerUnit = 400.0f * kProjection[1][1] * (1.0f + tx * tx + ty * ty);
        for (uint32_t l = 0; l + 1 < lod.levelCount(); ++l) {
            const uint32_t nodes = lod.nodesPerSide(l);
            const float nodeSide = 512.0f / static_cast<float>(nodes);
            for (uint32_t z = 0; z < nodes; ++z) {
                for (uint32_t x = 0; x < nodes; ++x) {
                    // Anywhere over the node, here at its corners and middle.
                    for (const auto& [u, v] :
                         {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}}) {
                        const float px = -256.0f + (static_cast<float>(x) + u) * nodeSide;
                        const float pz = -256.0f + (static_cast<float>(z) + v) * nodeSide;
                        EXPECT_GE(lod.morphStartAt(l, px, pz) * tolerance,
                                  pixelsPerUnit * lod.nodeError(l + 1, x / 2, z / 2) * kScale * 0.999f);
                        EXPECT_LT(lod.morphStartAt(l, px, pz), lod.morphEndAt(l, px, pz));
                    }
                }
            }
        }
        for (const LodPatch& patch : lod.patches()) {
            const float side = patch.spacing * static_cast<float>(lod.patchCells());
            const vector3f low(patch.originX, patch.minY, patch.originZ);
            const vector3f high(patch.originX + side, patch.maxY, patch.originZ + side);
            const float nearest = glm::length(glm::clamp(view.camera, low, high) - view.camera);
            EXPECT_LE(pixelsPerUnit * lod.levelError(patch.level) * kScale / nearest, tolerance * 1.001f)
                << "level " << int(patch.level) << " at " << patch.originX << ", " << patch.originZ;
        }
    }
}

// One raised sample on flat ground: every coarser level leaves it out entirely, so its error is the
// sample's height (above the water plane); the full-detail level has none.
TEST(TerrainLod, LevelErrorsMeasureWhatTheCoarserGridLeavesOut) {
    std::vector<float> heights(64 * 64, 0.0f);
    heights[5 * 64 + 9] = 0.75f;
    TerrainLod lod;
    lod.setHeightMap(heights, 64, false);
    LodView view = ViewFrom({0.0f, 100.0f, 0.0f});
    view.waterHeight = 0.25f;
    lod.select(view);
    ASSERT_EQ(lod.levelCount(), 2u); // patches of 32 cells over 64
    EXPECT_FLOAT_EQ(lod.levelError(0), 0.0f);
    EXPECT_FLOAT_EQ(lod.levelError(1), 0.5f);
    view.waterHeight = 0.0f; // the errors follow the water level
    lod.select(view);
    EXPECT_FLOAT_EQ(lod.levelError(1), 0.75f);
}

// Rough ground west of x = 0 (a spike on every other sample), flat ground east of it.
std::vector<float> RoughWestFlatEast() {
    std::vector<float> heights(size_t{kSide} * kSide, 0.3f);
    for (uint32_t row = 0; row < kSide; ++row) {
        for (uint32_t column = 0; column < kSide / 2; ++column) {
            heights[row * kSide + column] += (row + column) % 2 == 0 ? 0.1f : 0.0f;
        }
    }
    return heights;
}

// The node a patch is drawn for, as (column, row) of its level's nodes.
std::pair<uint32_t, uint32_t> NodeOf(const TerrainLod& lod, const LodPatch& patch) {
    const float side = 512.0f / static_cast<float>(lod.nodesPerSide(patch.level));
    return {static_cast<uint32_t>(std::lround((patch.originX + 256.0f) / side)),
            static_cast<uint32_t>(std::lround((patch.originZ + 256.0f) / side))};
}

// Each node's error is its own area's, at least its children's.
TEST(TerrainLod, NodeErrorsAreTheirAreasAndAtLeastTheirChildrens) {
    TerrainLod lod;
    lod.setHeightMap(RoughWestFlatEast(), kSide, false);
    lod.select(ViewFrom({0.0f, 25.0f, 0.0f}));
    for (uint32_t l = 1; l < lod.levelCount(); ++l) {
        const uint32_t nodes = lod.nodesPerSide(l);
        for (uint32_t z = 0; z < nodes; ++z) {
            for (uint32_t x = 0; x < nodes; ++x) {
                // A node wholly east of x = 0 has only flat ground under it.
                EXPECT_EQ(lod.nodeError(l, x, z) == 0.0f, 2 * x >= nodes) << "level " << l << " node " << x;
                for (uint32_t q = 0; q < 4; ++q) {
                    EXPECT_GE(lod.nodeError(l, x, z),
                              lod.nodeError(l - 1, 2 * x + (q & 1u), 2 * z + (q >> 1)));
                }
            }
        }
        EXPECT_LE(lod.nodeError(l, 0, 0), lod.levelError(l));
    }
}

// The level drawn over ground point (x, z); -1 where nothing is.
int LevelAt(const TerrainLod& lod, float x, float z) {
    for (const LodPatch& patch : lod.patches()) {
        const float half = 0.5f * patch.spacing * static_cast<float>(lod.patchCells());
        const float u = (x - patch.originX) / half, v = (z - patch.originZ) / half;
        if (u >= 0.0f && v >= 0.0f && u < 2.0f && v < 2.0f &&
            (patch.quadrants & (1u << (2 * static_cast<int>(v) + static_cast<int>(u))))) {
            return patch.level;
        }
    }
    return -1;
}

// With the eye over the line between rough and flat ground, the flat ground is drawn coarser than
// the rough ground at the same distance, and every drawn patch's own error shows as less than the
// tolerance.
TEST(TerrainLod, SmoothGroundCoarsensNearTheEyeWhileRoughGroundKeepsItsDetail) {
    TerrainLod lod;
    lod.setHeightMap(RoughWestFlatEast(), kSide, false);
    const LodView view = ViewFrom({0.0f, 25.0f, 0.0f});
    lod.select(view);
    const float tx = 1.0f / kProjection[0][0], ty = 1.0f / kProjection[1][1];
    const float pixelsPerUnit = 400.0f * kProjection[1][1] * (1.0f + tx * tx + ty * ty);
    for (const LodPatch& patch : lod.patches()) {
        const auto [x, z] = NodeOf(lod, patch);
        const float side = patch.spacing * static_cast<float>(lod.patchCells());
        const vector3f low(patch.originX, patch.minY, patch.originZ);
        const vector3f high(patch.originX + side, patch.maxY, patch.originZ + side);
        const float nearest = glm::length(glm::clamp(view.camera, low, high) - view.camera);
        EXPECT_LE(pixelsPerUnit * lod.nodeError(patch.level, x, z) * kScale / nearest, 1.001f)
            << "level " << int(patch.level) << " at " << patch.originX << ", " << patch.originZ;
    }
    for (const float distance : {120.0f, 200.0f}) {
        EXPECT_EQ(LevelAt(lod, -distance, 0.0f), 0) << distance << " west";
        EXPECT_GT(LevelAt(lod, distance, 0.0f), 0) << distance << " east";
    }
}

TEST(TerrainLod, CullingDropsPatchesOutsideTheFrustumAndKeepsTheRest) {
    TerrainLod lod;
    lod.setHeightMap(Hills(), kSide, false);
    const vector3f camera(0.0f, 40.0f, 0.0f);
    LodView view = ViewFrom(camera);
    lod.select(view);
    const uint64_t all = lod.selectedTriangles();
    // Looking along -z from the middle of the map.
    const matrix44f modelview = glm::lookAt(camera, camera + vector3f(0, -0.2f, -1), vector3f(0, 1, 0));
    float planes[6][4];
    ExtractFrustumPlanes(modelview, kProjection, planes);
    view.planes = planes;
    lod.select(view);
    EXPECT_LT(lod.selectedTriangles(), all / 2);
    ASSERT_FALSE(lod.patches().empty());
    for (const LodPatch& patch : lod.patches()) {
        const float half = 0.5f * patch.spacing * static_cast<float>(lod.patchCells());
        EXPECT_NE(AABoxInFrustum(planes, patch.originX + half, 0.5f * (patch.minY + patch.maxY),
                                 patch.originZ + half, half, 0.5f * (patch.maxY - patch.minY), half),
                  0);
        EXPECT_LT(patch.originZ, 1.0f) << "a patch wholly behind the camera";
    }
}

// The smallest map is one patch of its own size at full detail, which never morphs.
TEST(TerrainLod, ASixteenSampleMapIsOnePatchAtFullDetail) {
    TerrainLod lod;
    lod.setHeightMap(std::vector<float>(16 * 16, 0.5f), 16, true);
    lod.select(ViewFrom({0.0f, 20.0f, 0.0f}));
    ASSERT_EQ(lod.levelCount(), 1u);
    ASSERT_EQ(lod.patches().size(), 1u);
    EXPECT_EQ(lod.patchCells(), 16u);
    EXPECT_EQ(lod.patches()[0].quadrants, 0xf);
    EXPECT_FLOAT_EQ(lod.patches()[0].spacing, 32.0f);
    EXPECT_EQ(lod.selectedTriangles(), 512u);
    EXPECT_GT(lod.morphStartAt(0, 0.0f, 0.0f), 1e20f);
}

TEST(TerrainLod, RefusesMapsItCannotDivide) {
    TerrainLod lod;
    EXPECT_THROW(lod.select(ViewFrom({0, 0, 0})), std::logic_error);
    EXPECT_THROW(lod.setHeightMap(std::vector<float>(48 * 48), 48, false), std::invalid_argument);
    EXPECT_THROW(lod.setHeightMap(std::vector<float>(10), 64, false), std::invalid_argument);
    EXPECT_THROW(lod.setHeightMap({}, 0, false), std::invalid_argument);
}
} // namespace
