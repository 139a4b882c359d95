/*
 * Builds one flat vertex grid over the ground and one index list for a single block, then draws
 * the map block by block by moving the vertex pointer. The heights passed in are used just for the
 * low and high bounds of each block, which serve to cull it; raising the vertices is left to the
 * program in use. Construction, drawing and destruction all make OpenGL calls, so each needs the
 * context current.
 */
#include "FullDetailGrid.h"

#include "engine/FrustumCulling.h"
#include "engine/GLResources.h"
#include "terrain/WorldLimits.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

FullDetailGrid::FullDetailGrid(const std::vector<float>& heights, uint32_t side, float waterHeight,
                               float heightScale)
    : side_(side) {
    // Widening to size_t before multiplying matters: in 32 bits a side of 65536 would wrap to 0. A
    // side that is no multiple of the block size would leave cells outside every block.
    if (side % kBlockCells != 0 || heights.size() != size_t{side} * side) {
        throw std::invalid_argument("a full-detail grid needs side x side heights, side a multiple of 32");
    }
    // A row of side cells has side + 1 vertices, the last one on the far edge.
    const uint32_t columns = side + 1;
    const float cell = kGroundExtent / static_cast<float>(side);
    std::vector<float> vertices;
    vertices.reserve(size_t{3} * columns * columns);
    for (uint32_t i = 0; i < columns; ++i) {
        for (uint32_t j = 0; j < columns; ++j) {
            vertices.insert(vertices.end(), {-kGroundHalfExtent + static_cast<float>(j) * cell, 0.0f,
                                             -kGroundHalfExtent + static_cast<float>(i) * cell});
        }
    }
    // One block's triangles, counter-clockwise seen from +y, relative to the block's first vertex.
    std::vector<uint32_t> indices;
    indices.reserve(size_t{6} * kBlockCells * kBlockCells);
    for (uint32_t i = 0; i < kBlockCells; ++i) {
        for (uint32_t j = 0; j < kBlockCells; ++j) {
            // Rows are a whole grid row apart, not a block row, so the same indices fit every
            // block. For side 64, columns is 65 and the first cell gives 0, 65, 1 and 1, 65, 66.
            const uint32_t v = i * columns + j;
            indices.insert(indices.end(), {v, v + columns, v + 1, v + 1, v + columns, v + columns + 1});
        }
    }
    MakeStaticBuffers(vertices, indices, vertexBuffer_, indexBuffer_);

    // A block's vertices read the samples at their cells' corners, or beside them when filtered:
    // one sample more on every side, clamped at the map's edges.
    const uint32_t blocks = blocksPerSide();
    blockLow_.resize(size_t{blocks} * blocks);
    blockHigh_.resize(blockLow_.size());
    for (uint32_t bi = 0; bi < blocks; ++bi) {
        for (uint32_t bj = 0; bj < blocks; ++bj) {
            float low = std::numeric_limits<float>::max();
            float high = std::numeric_limits<float>::lowest();
            // The last row is inclusive. With side 64, block row 0 covers samples 0 to 32 and
            // block row 1 covers 31 to 63.
            const uint32_t lastRow = std::min(side - 1, (bi + 1) * kBlockCells);
            const uint32_t lastColumn = std::min(side - 1, (bj + 1) * kBlockCells);
            // The first block must not step back by one, since the unsigned index would wrap round
            // and the loop would never run.
            for (uint32_t r = bi * kBlockCells - (bi == 0 ? 0 : 1); r <= lastRow; ++r) {
                for (uint32_t c = bj * kBlockCells - (bj == 0 ? 0 : 1); c <= lastColumn; ++c) {
                    // Ground under water counts as the water surface. The water level is compared
                    // before scaling, so it is in the units of the heights: 0.2 under water at 0.3
                    // with scale 10 gives 3.
                    const float y = std::max(heights[size_t{r} * side + c], waterHeight) * heightScale;
                    low = std::min(low, y);
                    high = std::max(high, y);
                }
            }
            blockLow_[size_t{bi} * blocks + bj] = low;
            blockHigh_[size_t{bi} * blocks + bj] = high;
        }
    }
}

FullDetailGrid::~FullDetailGrid() {
    glDeleteBuffers(1, &vertexBuffer_);
    glDeleteBuffers(1, &indexBuffer_);
}

uint64_t FullDetailGrid::draw(const float (*planes)[4]) const {
    const uint32_t blocks = blocksPerSide();
    const uint32_t columns = side_ + 1;
    const float blockSide = kGroundExtent / static_cast<float>(blocks);
    const GLsizei blockIndices = static_cast<GLsizei>(6 * kBlockCells * kBlockCells);
    glEnableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    uint64_t triangles = 0;
    for (uint32_t bi = 0; bi < blocks; ++bi) {
        for (uint32_t bj = 0; bj < blocks; ++bj) {
            const size_t b = size_t{bi} * blocks + bj;
            const float low = blockLow_[b];
            const float high = blockHigh_[b];
            // The box is passed as its centre and half extents, and a result of 0 means that it
            // lies outside. The columns run along x and the rows along z, as in the vertices.
            if (planes != nullptr &&
                AABoxInFrustum(planes, -kGroundHalfExtent + (static_cast<float>(bj) + 0.5f) * blockSide,
                               0.5f * (low + high),
                               -kGroundHalfExtent + (static_cast<float>(bi) + 0.5f) * blockSide,
                               0.5f * blockSide, 0.5f * (high - low), 0.5f * blockSide) == 0) {
                continue;
            }
            // The block's indices start at its first vertex.
            const size_t first = (size_t{bi} * columns + size_t{bj}) * kBlockCells;
            // With a buffer bound, the pointer is a byte offset into it, at three floats a vertex.
            // For side 64, block (1, 1) starts at (65 + 1) * 32 = 2112, which is row 32, column
            // 32.
            glVertexPointer(3, GL_FLOAT, 0, reinterpret_cast<const GLvoid*>(first * 3 * sizeof(float)));
            glDrawElements(GL_TRIANGLES, blockIndices, GL_UNSIGNED_INT, nullptr);
            triangles += uint64_t{2} * kBlockCells * kBlockCells;
        }
    }
    // Unbinding keeps later client-side arrays from being read as offsets into these buffers.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    return triangles;
}
