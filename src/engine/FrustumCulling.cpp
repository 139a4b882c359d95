/*
 * Picks the octree nodes that a draw has to submit. CullOctree fills the shared plane array,
 * resets the shared stack top and starts the recursion at node 0, which tests the boxes it reaches
 * and appends node indices at that stack top. Because this state is global, one cull must finish
 * before another starts.
 */
#include "engine/FrustumCulling.h"

#include "engine/Globals.h"

#include <epoxy/gl.h>

float frustum[6][4];
uint16_t _visibleNodeStackTop;

namespace {
// Triangles from which a node cut by the frustum is split into its children rather than drawn whole.
constexpr uint32_t kSplitFaceCount = 1000;
} // namespace

void ExtractFrustumPlanes(const matrix44f& modelview, const matrix44f& projection, float planes[6][4]) {
    matrix44f m = projection * modelview;
    // glm indexes [column][row]; row r of m is (m[0][r], m[1][r], m[2][r], m[3][r]).
    for (int axis = 0; axis < 3; ++axis) {
        for (int k = 0; k < 4; ++k) {
            // Clip space keeps -w <= x <= w, and likewise for y and z. For axis 0, w + x >= 0
            // gives the left plane and w - x >= 0 the right.
            planes[2 * axis][k] = m[k][3] + m[k][axis];
            planes[2 * axis + 1][k] = m[k][3] - m[k][axis];
        }
    }
}

int8_t AABoxInFrustum(const float planes[6][4], float x, float y, float z, float ex, float ey, float ez) {
    int8_t result = 1;
    for (int p = 0; p < 6; ++p) {
        const float* plane = planes[p];
        int in = 0;
        int out = 0;
        for (int corner = 0; corner < 8; ++corner) {
            float px = corner & 1 ? x + ex : x - ex;
            float py = corner & 2 ? y + ey : y - ey;
            float pz = corner & 4 ? z + ez : z - ez;
            if (plane[0] * px + plane[1] * py + plane[2] * pz + plane[3] < 0.0f) {
                ++out;
            } else {
                ++in;
            }
        }
        // Eight corners behind one plane prove the box is outside. A box near a frustum edge can
        // be outside without this and yields -1, which only costs extra drawing.
        if (in == 0) {
            return 0;
        }
        if (out > 0) {
            result = -1;
        }
    }
    return result;
}

void vfcTestOctreeNode(octree_struct* octree, uint16_t* list, uint32_t nodeIndex) {
    const octree_node& node = OctreeNodes(octree)[nodeIndex];
    if (node.faceCount == 0) {
        return;
    }
    int8_t r = AABoxInFrustum(frustum, node.aabbOriginX, node.aabbOriginY, node.aabbOriginZ, node.aabbExtentX,
                              node.aabbExtentY, node.aabbExtentZ);
    if (r == 0) {
        return;
    }
    // A cut node with 999 faces is listed whole; with 1000 it is descended into, unless it is a
    // leaf.
    if (r == 1 || OctreeIsLeaf(node) || node.faceCount < kSplitFaceCount) {
        list[_visibleNodeStackTop++] = static_cast<uint16_t>(nodeIndex);
        return;
    }
    for (int c = 0; c < 8; ++c) {
        vfcTestOctreeNode(octree, list, OctreeChild(node, c));
    }
}

void RenderAABB(float x0, float y0, float z0, float x1, float y1, float z1) {
    const float segments[12][6] = {
        {x0, y0, z0, x1, y0, z0}, {x0, y0, z0, x0, y1, z0}, {x0, y0, z0, x0, y0, z1},
        {x1, y1, z1, x0, y1, z1}, {x1, y1, z1, x1, y0, z1}, {x1, y1, z1, x1, y1, z0},
        {x0, y1, z0, x1, y1, z0}, {x0, y1, z0, x0, y1, z1}, {x0, y0, z1, x1, y0, z1},
        {x0, y0, z1, x0, y1, z1}, {x1, y0, z0, x1, y0, z1}, {x1, y0, z0, x1, y1, z0},
    };
    for (const float* s : segments) {
        glVertex3f(s[0], s[1], s[2]);
        glVertex3f(s[3], s[4], s[5]);
    }
}

std::span<const uint16_t> CullOctree(octree_struct* octree, const matrix44f& modelview,
                                     std::vector<uint16_t>& list) {
    ExtractFrustumPlanes(modelview, globalInfo.projectionMatrix, frustum);
    // The recursion writes through a raw pointer without a bounds check, so the room must exist
    // first.
    list.resize(octree->nodeCount);
    _visibleNodeStackTop = 0;
    vfcTestOctreeNode(octree, list.data(), 0);
    // The span views the caller's list, so resizing that list can invalidate it.
    return {list.data(), _visibleNodeStackTop};
}
