/*
 * Slides a window of three height rows over the map and derives the middle row's normals from it.
 * Loading a row fills the window, and the heights and normals describe that row until the next
 * load. The parallel visit gives each block of rows its own copy of the cursor, so threads never
 * share these buffers.
 */
#include "terrain/SurfaceRows.h"

#include "terrain/ArenaCrew.h"
#include "terrain/HeightRead.h"
#include "terrain/SurfaceSampler.h"

#include <glm/geometric.hpp>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cstddef>
#include <utility>

SurfaceRows::SurfaceRows(const HeightMapView& map, const MeshSettings& settings)
    : map_(map), settings_(settings), cellSize_(SurfaceSampler(map, settings).cellSize()),
      normals_(map.size) {
    for (std::vector<float>& row : rows_) {
        row.resize(size_t{map.size} + 2);
    }
}

void SurfaceRows::read(int row, std::vector<float>& out) const {
    for (int column = -1; column <= static_cast<int>(map_.size); ++column) {
        out[static_cast<size_t>(column + 1)] = VertexHeight(map_, row, column, settings_.filterBilinearily);
    }
}

void SurfaceRows::load(int row) {
    // The initial -2 matches no valid row here, so the first load reads all three rows.
    if (row == row_ + 1) {
        // Going from row 5 to 6, the buffers holding 4, 5, 6 become 5, 6, 4, and row 7 then
        // overwrites 4.
        std::swap(rows_[kAbove], rows_[kHere]);
        std::swap(rows_[kHere], rows_[kBelow]);
        read(row + 1, rows_[kBelow]);
    } else if (row != row_) {
        read(row - 1, rows_[kAbove]);
        read(row, rows_[kHere]);
        read(row + 1, rows_[kBelow]);
    }
    row_ = row;
    // SurfaceSampler::normal's expression, on the rows.
    const float* above = rows_[kAbove].data() + 1;
    const float* here = rows_[kHere].data() + 1;
    const float* below = rows_[kBelow].data() + 1;
    const float scale = settings_.heightScale;
    for (ptrdiff_t column = 0; column < map_.size; ++column) {
        normals_[static_cast<size_t>(column)] =
            here[column] < settings_.waterHeight
                ? glm::vec3(0.0f, 1.0f, 0.0f)
                : glm::normalize(glm::vec3((here[column - 1] - here[column + 1]) * scale, 2.0f * cellSize_,
                                           (above[column] - below[column]) * scale));
    }
}

void SurfaceRows::visitEveryRow(
    const std::function<void(uint32_t row, const SurfaceRows& rows)>& visit) const {
    ArenaCrew::Within([&] {
        tbb::parallel_for(tbb::blocked_range<uint32_t>(0, map_.size),
                          [&](const tbb::blocked_range<uint32_t>& rows) {
                              SurfaceRows cursor = *this;
                              for (uint32_t row = rows.begin(); row != rows.end(); ++row) {
                                  cursor.load(static_cast<int>(row));
                                  // Calls for different blocks may overlap and come in any order,
                                  // so visit must tolerate both.
                                  visit(row, cursor);
                              }
                          });
    });
}
