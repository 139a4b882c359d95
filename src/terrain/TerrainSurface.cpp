#include "terrain/TerrainSurface.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <stdexcept>

namespace {
constexpr float kHalfSize = 256.0f;

class SampleGrid {
  public:
    explicit SampleGrid(const HeightMapView& map) : map(map), last(static_cast<int>(map.size) - 1) {}
    // The sample at (row, column), both clamped into the map as the texture reads clamp.
    float at(int row, int column) const {
        row = std::clamp(row, 0, last);
        column = std::clamp(column, 0, last);
        return map.samples[static_cast<size_t>(row) * map.size + static_cast<size_t>(column)];
    }

  private:
    const HeightMapView& map;
    int last;
};
} // namespace

TerrainSurface::TerrainSurface(const HeightMapView& map, const MeshSettings& settings) : cells_(map.size) {
    if (map.size == 0 || map.samples.size() != size_t{map.size} * map.size) {
        throw std::invalid_argument("a terrain surface needs a square height map");
    }
    const SampleGrid samples(map);
    const float cellSize = 2.0f * kHalfSize / static_cast<float>(cells_);
    const uint32_t side = cells_ + 1;
    positions_.reserve(size_t{side} * side);
    normals_.reserve(size_t{side} * side);
    for (uint32_t i = 0; i < side; ++i) {
        const int row = static_cast<int>(std::min(i, cells_ - 1));
        for (uint32_t j = 0; j < side; ++j) {
            const int column = static_cast<int>(std::min(j, cells_ - 1));
            const float height = samples.at(row, column);
            positions_.emplace_back(-kHalfSize + static_cast<float>(j) * cellSize,
                                    std::max(height, settings.waterHeight) * settings.heightScale,
                                    -kHalfSize + static_cast<float>(i) * cellSize);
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
