/*
 * Relates the terrain's node errors to the view of the last frame drawn. The depth buffer gives
 * the nearest and farthest ground distances, and a separate TerrainLod computes the errors of the
 * same height map. Both meet in ratios to a level's cell side, so the error quantiles can be
 * compared with the largest ratio the bound accepts at the farthest ground. The frame must be
 * drawn first, with its depth buffer, modelview and projection still current.
 */
#include "NodeErrorFigures.h"

#include "Figures.h"
#include "app/FractalTerrain.h"
#include "app/TerrainLod.h"
#include "engine/GLResources.h"
#include "engine/Globals.h"
#include "terrain/WorldLimits.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {
// The start values let the first pixel replace both; a farthest still at zero means that no pixel
// was counted.
struct GroundDistances {
    float nearest = std::numeric_limits<float>::infinity();
    float farthest = 0.0f;
};

// From the depth buffer of the last frame: every pixel drawn, taken back to the world.
GroundDistances DrawnDistances() {
    const int width = static_cast<int>(globalInfo.width), height = static_cast<int>(globalInfo.height);
    std::vector<float> depth(static_cast<size_t>(width) * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    const matrix44f modelview = CurrentModelview();
    // The inverse modelview takes the eye-space origin to the world, so its fourth column is the
    // camera's position.
    const vector3f eye = vector3f(glm::inverse(modelview)[3]);
    const glm::vec4 viewport(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    GroundDistances distances;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float d = depth[static_cast<size_t>(y) * width + x];
            // Depth 1 is GL's default clear value: nothing was drawn there, and the sky must not
            // count as far ground.
            if (d >= 1.0f) {
                continue;
            }
            // The half pixel moves the point to the pixel's centre, where its depth was sampled.
            const vector3f point = glm::unProject(vector3f(float(x) + 0.5f, float(y) + 0.5f, d), modelview,
                                                  globalInfo.projectionMatrix, viewport);
            const float distance = glm::length(point - eye);
            distances.nearest = std::min(distances.nearest, distance);
            distances.farthest = std::max(distances.farthest, distance);
        }
    }
    if (distances.farthest == 0.0f) {
        throw std::runtime_error("the last frame drew no ground");
    }
    return distances;
}

// Pixels per world unit at unit distance, and the bound's factor for points off the view axis, as
// the level of detail reckons them.
float PixelsPerUnit() {
    // With a height of 800 and a vertical field of 45 degrees: 0.5 x 800 x 2.414, about 966.
    return 0.5f * globalInfo.height * globalInfo.projectionMatrix[1][1];
}
float OffAxisFactor() {
    // The tangents of the half fields of view; the result is the squared length of a ray to the
    // picture's corner at unit depth, about 1.61 for 45 degrees at 1.6 : 1.
    const float tx = 1.0f / globalInfo.projectionMatrix[0][0], ty = 1.0f / globalInfo.projectionMatrix[1][1];
    return 1.0f + tx * tx + ty * ty;
}

float Quantile(const std::vector<float>& sorted, double q) {
    // Rounds the index down: of 16 values, 0.9 takes index 13 and 1.0 the last. An empty list
    // would wrap size() - 1.
    return sorted[static_cast<size_t>(q * static_cast<double>(sorted.size() - 1))];
}
} // namespace

void RecordLodCoarsening(benchmark::State& state, const FractalTerrain& terrain, const std::string& map) {
    const GroundDistances distances = DrawnDistances();
    const float scale = terrain.scaleSlider.floatValue();
    const float water = terrain.waterSlider.floatValue();
    TerrainLod lod;
    lod.setHeightMap(terrain.heightMap, terrain.heightMapSize, terrain.recipe().mesh.filterBilinearily);
    std::atomic<bool> cancel{false};
    std::atomic<uint32_t> levelsDone{0};
    // Nothing here sets cancel or reads levelsDone.
    lod.prepareErrors(water, cancel, levelsDone);

    const float cell = kGroundExtent / static_cast<float>(terrain.heightMapSize);
    const std::string prefix = "lod_cell_px_" + map;
    RecordFigure(state, prefix + "_near", PixelsPerUnit() * cell / distances.nearest,
                 "one full-detail cell at the nearest ground drawn, " + std::to_string(distances.nearest) +
                     " units away");
    RecordFigure(state, prefix + "_far", PixelsPerUnit() * cell / distances.farthest,
                 "one full-detail cell at the farthest ground drawn, " + std::to_string(distances.farthest) +
                     " units away");
    // A level-l node is drawn at level l only beyond the distance at which its error shows as the
    // bound: K E, K = pixels per unit x off-axis factor / bound.
    const float errorToDistance =
        PixelsPerUnit() * OffAxisFactor() / std::max(terrain.look().lodTolerance, 1e-3f);
    std::vector<float> ratios;
    for (uint32_t level = 1; level < lod.levelCount(); ++level) {
        // Cells double in side per level: a level-3 cell spans 8 full-detail cells.
        const float levelCell = cell * static_cast<float>(1u << level);
        ratios.clear();
        for (uint32_t z = 0; z < lod.nodesPerSide(level); ++z) {
            for (uint32_t x = 0; x < lod.nodesPerSide(level); ++x) {
                // The slider's scale brings the error to world units, like the cell side, so the
                // ratio has no unit.
                ratios.push_back(lod.nodeError(level, x, z) * scale / levelCell);
            }
        }
        std::sort(ratios.begin(), ratios.end());
        const std::string name = "lod_error_per_cell_" + map + "_l" + std::to_string(level);
        const std::pair<const char*, double> quantiles[] = {
            {"_p50", 0.5}, {"_p90", 0.9}, {"_p99", 0.99}, {"_max", 1.0}};
        for (const auto& [suffix, q] : quantiles) {
            RecordFigure(state, name + suffix, Quantile(ratios, q),
                         "node error over the level's cell side, " + std::to_string(ratios.size()) +
                             " nodes");
        }
        // Solves distance = errorToDistance x ratio x levelCell for the ratio. With 600 units, a
        // factor of 1556 and a cell of 0.5 this gives about 0.77; a median below it means at least
        // half the nodes pass the bound at that distance.
        RecordFigure(state, name + "_coarsens_far", distances.farthest / (errorToDistance * levelCell),
                     "the largest ratio drawn at this level at the farthest ground in view");
    }
}
