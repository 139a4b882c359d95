#include "terrain/TerrainSurface.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <stdexcept>

namespace {
constexpr float kHalfSize = 256.0f;

class SampleGrid {
  public:
    SampleGrid(const HeightMapView& heights, bool bilinear)
        : map(heights), last(static_cast<int>(heights.size) - 1), linear(bilinear) {}
    // The height the viewer reads at the texel corner (i, j), i and j from 0 to N.
    float at(int i, int j) const {
        if (!linear) {
            return sample(i, j);
        }
        return ((sample(i - 1, j - 1) + sample(i - 1, j)) + (sample(i, j - 1) + sample(i, j))) * 0.25f;
    }

  private:
    // The texel at (row, column), both clamped into the map as the texture's edge mode does.
    float sample(int row, int column) const {
        row = std::clamp(row, 0, last);
        column = std::clamp(column, 0, last);
        return map.samples[static_cast<size_t>(row) * map.size + static_cast<size_t>(column)];
    }

    const HeightMapView& map;
    int last;
    bool linear;
};
} // namespace

TerrainSurface::TerrainSurface(const HeightMapView& map, const MeshSettings& settings) : cells_(map.size) {
    if (map.size == 0 || map.samples.size() != size_t{map.size} * map.size) {
        throw std::invalid_argument("a terrain surface needs a square height map");
    }
    const SampleGrid samples(map, settings.filterBilinearily);
    const float cellSize = 2.0f * kHalfSize / static_cast<float>(cells_);
    const uint32_t side = cells_ + 1;
    positions_.reserve(size_t{side} * side);
    normals_.reserve(size_t{side} * side);
    for (int row = 0; row < static_cast<int>(side); ++row) {
        for (int column = 0; column < static_cast<int>(side); ++column) {
            const float height = samples.at(row, column);
            positions_.emplace_back(-kHalfSize + static_cast<float>(column) * cellSize,
                                    std::max(height, settings.waterHeight) * settings.heightScale,
                                    -kHalfSize + static_cast<float>(row) * cellSize);
            if (height < settings.waterHeight) {
                normals_.emplace_back(0.0f, 1.0f, 0.0f);
                continue;
            }
            const float left = samples.at(row, column - 1);
            const float right = samples.at(row, column + 1);
            const float above = samples.at(row - 1, column);
            const float below = samples.at(row + 1, column);
            normals_.push_back(
                glm::normalize(glm::vec3((left - right) * settings.heightScale, 2.0f * cellSize,
                                         (above - below) * settings.heightScale)));
        }
    }
    lowest_ = highest_ = positions_.front();
    for (const glm::vec3& position : positions_) {
        lowest_ = glm::min(lowest_, position);
        highest_ = glm::max(highest_, position);
    }
}

glm::vec2 TerrainSurface::textureCoordinate(uint32_t row, uint32_t column) const {
    const float side = static_cast<float>(cells_);
    return {static_cast<float>(column) / side, static_cast<float>(row) / side};
}

std::array<uint32_t, 6> TerrainSurface::cellTriangles(uint32_t row, uint32_t column) const {
    return {vertexIndex(row, column),     vertexIndex(row + 1, column), vertexIndex(row, column + 1),
            vertexIndex(row, column + 1), vertexIndex(row + 1, column), vertexIndex(row + 1, column + 1)};
}
