#pragma once
// SurfaceSampler's heights and normals a whole row at a time, for the map writers: every vertex
// height is read once into one of three rows (above, here, below) instead of once for the vertex
// and again for each neighbour's normal, and the loops run over plain arrays. The values are
// SurfaceSampler's to the bit. One cursor per thread; rows are visited in any order, each next
// row reusing two of the three.
#include "terrain/HeightMapView.h"
#include "terrain/MeshSettings.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class SurfaceRows {
  public:
    SurfaceRows(const HeightMapView& map, const MeshSettings& settings);

    // Makes row (0 to N - 1) the current one.
    void load(int row);
    // The current row's vertex heights and normals, columns 0 to N - 1.
    std::span<const float> heights() const { return {rows_[kHere].data() + 1, map_.size}; }
    std::span<const glm::vec3> normals() const { return normals_; }
    float cellSize() const { return cellSize_; }
    // Calls visit(row, rows) for every row, spread over every core: each thread loads its rows into a
    // cursor of its own, copied from this one.
    void visitEveryRow(const std::function<void(uint32_t row, const SurfaceRows& rows)>& visit) const;

  private:
    enum { kAbove, kHere, kBelow };
    void read(int row, std::vector<float>& out) const;

    HeightMapView map_;
    MeshSettings settings_;
    float cellSize_;
    int row_ = -2; // none loaded
    // Columns -1 to N: the clamped neighbours of both edges.
    std::vector<float> rows_[3];
    std::vector<glm::vec3> normals_;
};
