/*
 * Samples the height map once per grid vertex, so that later queries only do index arithmetic. The
 * constructor fills positions and normals in the row-major order that vertexIndex assumes, which
 * lets the triangles of a cell index both arrays directly.
 */
#include "terrain/TerrainSurface.h"

#include "terrain/SurfaceSampler.h"

#include <glm/common.hpp>

TerrainSurface::TerrainSurface(const HeightMapView& map, const MeshSettings& settings) : cells_(map.size) {
    const SurfaceSampler sampler(map, settings);
    const uint32_t side = cells_ + 1;
    positions_.reserve(size_t{side} * side);
    normals_.reserve(size_t{side} * side);
    for (int row = 0; row < static_cast<int>(side); ++row) {
        for (int column = 0; column < static_cast<int>(side); ++column) {
            positions_.emplace_back(-kGroundHalfExtent + static_cast<float>(column) * sampler.cellSize(),
                                    sampler.surface(row, column),
                                    -kGroundHalfExtent + static_cast<float>(row) * sampler.cellSize());
            normals_.push_back(sampler.normal(row, column));
        }
    }
    // Starting from a real vertex, not from zero, keeps the box tight when all heights lie above
    // or below zero.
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

// Both triangles share the diagonal from (row, column + 1) to (row + 1, column). With N = 2, cell
// (0, 0) gives 0, 3, 1 and 1, 3, 4.
std::array<uint32_t, 6> TerrainSurface::cellTriangles(uint32_t row, uint32_t column) const {
    return {vertexIndex(row, column),     vertexIndex(row + 1, column), vertexIndex(row, column + 1),
            vertexIndex(row, column + 1), vertexIndex(row + 1, column), vertexIndex(row + 1, column + 1)};
}
