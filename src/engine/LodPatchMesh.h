#pragma once
// The one grid every level-of-detail patch is drawn with: (cells + 1)^2 vertices holding their
// column and row as (x, y), and 2 cells^2 triangles ordered by quadrant (bit 2 * zHalf + xHalf), so
// any set of quadrants is at most four ranges. Made at first use; its buffers stay until the end.
#include <epoxy/gl.h>

#include <cstdint>

class LodPatchMesh {
  public:
    explicit LodPatchMesh(uint32_t cells);
    LodPatchMesh(const LodPatchMesh&) = delete;
    LodPatchMesh& operator=(const LodPatchMesh&) = delete;

    uint32_t cells() const { return cells_; }
    // Binds the buffers and sets the vertex array; unbind() undoes it.
    void bind() const;
    static void unbind();
    // Draws the quadrants whose bits are set.
    void drawQuadrants(uint8_t quadrants) const;

  private:
    uint32_t cells_;
    GLuint vertexBuffer_ = 0;
    GLuint indexBuffer_ = 0;
};
