/*
 * Builds a flat square grid in static GL buffers and draws any choice of its four quadrants. The
 * constructor stores the indices quadrant by quadrant, so each is one contiguous run that
 * drawQuadrants can select by bit. Call bind first, because the draw offsets refer to the bound
 * index buffer.
 */
#include "engine/LodPatchMesh.h"

#include "engine/GLResources.h"

#include <vector>

namespace {
const GLvoid* BufferOffset(size_t bytes) {
    return reinterpret_cast<const GLvoid*>(bytes);
}
} // namespace

LodPatchMesh::LodPatchMesh(uint32_t cells) : cells_(cells) {
    const uint32_t side = cells + 1;
    std::vector<float> vertices;
    vertices.reserve(size_t{2} * side * side);
    for (uint32_t z = 0; z < side; ++z) {
        for (uint32_t x = 0; x < side; ++x) {
            vertices.insert(vertices.end(), {static_cast<float>(x), static_cast<float>(z)});
        }
    }
    // The grid meshes' triangles: (x, z), (x, z + 1), (x + 1, z) and (x + 1, z), (x, z + 1), (x + 1, z + 1).
    auto vertex = [side](uint32_t x, uint32_t z) { return z * side + x; };
    // cells must be even, or the halves would miss the last row and column.
    const uint32_t half = cells / 2;
    std::vector<uint32_t> indices;
    indices.reserve(size_t{6} * cells * cells);
    for (uint32_t q = 0; q < 4; ++q) {
        // Bit 0 of q picks the x half and bit 1 the z half: with 8 cells, q = 2 starts at (0, 4).
        const uint32_t x0 = (q & 1u) * half;
        const uint32_t z0 = (q >> 1) * half;
        for (uint32_t z = z0; z < z0 + half; ++z) {
            for (uint32_t x = x0; x < x0 + half; ++x) {
                indices.insert(indices.end(), {vertex(x, z), vertex(x, z + 1), vertex(x + 1, z),
                                               vertex(x + 1, z), vertex(x, z + 1), vertex(x + 1, z + 1)});
            }
        }
    }
    MakeStaticBuffers(vertices, indices, vertexBuffer_, indexBuffer_);
}

void LodPatchMesh::bind() const {
    glEnableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glVertexPointer(2, GL_FLOAT, 0, BufferOffset(0));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
}

void LodPatchMesh::unbind() {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void LodPatchMesh::drawQuadrants(uint8_t quadrants) const {
    // A quarter of the cells at 6 indices each: 8 cells give 96, so quadrant 2 starts at byte 768.
    const GLsizei quadrantIndices = static_cast<GLsizei>(3 * cells_ * cells_ / 2);
    // The four runs are adjacent, so one call covers the whole grid.
    if (quadrants == 0xf) {
        glDrawElements(GL_TRIANGLES, 4 * quadrantIndices, GL_UNSIGNED_INT, BufferOffset(0));
        return;
    }
    for (uint32_t q = 0; q < 4; ++q) {
        if (quadrants & (1u << q)) {
            glDrawElements(GL_TRIANGLES, quadrantIndices, GL_UNSIGNED_INT,
                           BufferOffset(size_t{q} * quadrantIndices * sizeof(uint32_t)));
        }
    }
}
