#pragma once
// The raised terrain as the viewer draws it: the grid of N x N cells over x, z in [-256, 256] for a
// height map of side N, vertex (row i, column j) at x = -256 + j * 512 / N, z = -256 + i * 512 / N,
// raised to max(height, water level) x height scale. The height is read where the viewer reads it, at
// the texture coordinate (j / N, i / N), a corner shared by four texels: with nearest filtering the
// texel at row i, column j, with linear filtering the mean of the four, the edges clamped. Normals are
// central differences one texel either side, straight up under water; two triangles per cell,
// counter-clockwise seen from above.
#include "terrain/HeightMapView.h"
#include "terrain/MeshSettings.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <vector>

class TerrainSurface {
  public:
    TerrainSurface(const HeightMapView& map, const MeshSettings& settings);

    uint32_t cellsPerSide() const { return cells_; }
    uint32_t verticesPerSide() const { return cells_ + 1; }
    size_t vertexCount() const { return positions_.size(); }
    size_t triangleCount() const { return size_t{2} * cells_ * cells_; }
    uint32_t vertexIndex(uint32_t row, uint32_t column) const { return row * (cells_ + 1) + column; }

    // Row-major over the vertices (i, j).
    const std::vector<glm::vec3>& positions() const { return positions_; }
    const std::vector<glm::vec3>& normals() const { return normals_; }
    // The height texture's coordinate of vertex (i, j): (j / N, i / N).
    glm::vec2 textureCoordinate(uint32_t row, uint32_t column) const;
    // The two triangles of the cell at (row, column), as vertex indices.
    std::array<uint32_t, 6> cellTriangles(uint32_t row, uint32_t column) const;
    glm::vec3 lowest() const { return lowest_; }
    glm::vec3 highest() const { return highest_; }

  private:
    uint32_t cells_;
    std::vector<glm::vec3> positions_;
    std::vector<glm::vec3> normals_;
    glm::vec3 lowest_{0.0f};
    glm::vec3 highest_{0.0f};
};
