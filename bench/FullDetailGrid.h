#pragma once
// A plain grid of side x side cells over the ground, every cell drawn at full detail by the terrain's
// grid program: the reference frame for maps larger than the largest grid mesh, which the viewer
// draws only through the level of detail. Vertex (row i, column j) sits where the grid meshes have
// it; blocks of kBlockCells x kBlockCells cells, the grid meshes' leaves, are culled against the
// frustum by their raised boxes.
#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

class FullDetailGrid {
  public:
    static constexpr uint32_t kBlockCells = 32;

    // The heights (side x side samples) give the blocks' boxes at this water level and height scale.
    FullDetailGrid(const std::vector<float>& heights, uint32_t side, float waterHeight, float heightScale);
    ~FullDetailGrid();
    FullDetailGrid(const FullDetailGrid&) = delete;
    FullDetailGrid& operator=(const FullDetailGrid&) = delete;

    uint32_t side() const { return side_; }
    // Draws, with the program in use, the blocks inside the six planes (none: every block); returns
    // the triangles drawn.
    uint64_t draw(const float (*planes)[4]) const;

  private:
    uint32_t blocksPerSide() const { return side_ / kBlockCells; }

    uint32_t side_;
    std::vector<float> blockLow_; // the raised surface's range over each block, row-major
    std::vector<float> blockHigh_;
    GLuint vertexBuffer_ = 0;
    GLuint indexBuffer_ = 0;
};
