// Octree file images from any bytes: the check, then every read that loading and drawing make of an
// image the check accepted (index widening, normal lines, box overlay and widening, culling), minus GL.
#include "app/TerrainMeshCache.h"
#include "engine/FrustumCulling.h"
#include "engine/OctreeFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
// Culling that splits nodes cut by the plane x = 0 and keeps everything else.
void CullAgainstHalfSpace(octree_struct* octree) {
    for (auto& plane : frustum) {
        plane[0] = plane[1] = plane[2] = 0.0f;
        plane[3] = 1.0f;
    }
    frustum[0][0] = 1.0f;
    frustum[0][3] = 0.0f;
    std::vector<uint16_t> visible(octree->nodeCount);
    _visibleNodeStackTop = 0;
    vfcTestOctreeNode(octree, visible.data(), 0);
    const octree_node* nodes = OctreeNodes(octree);
    for (uint16_t i = 0; i < _visibleNodeStackTop; ++i) {
        const octree_node& node = nodes[visible[i]];
        if (uint64_t{node.firstFace} + node.faceCount > OctreeFaceCount(octree)) {
            __builtin_trap(); // a draw would read past the index buffer
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OctreeCheck check = ValidateOctree({data, size});
    if (!check.valid()) {
        if (*OctreeFaultText(check.fault) == '\0') {
            __builtin_trap(); // every fault has its text
        }
        return 0;
    }
    // The loader's block: a copy, aligned for the node records.
    std::vector<uint8_t> image(data, data + size);
    auto* octree = reinterpret_cast<octree_struct*>(image.data());
    size_t indexCount = size_t{3} * OctreeFaceCount(octree);
    std::vector<uint32_t> wide(indexCount);
    const uint8_t* vertices = OctreeVertices(octree);
    volatile float sink = 0.0f;
    for (size_t k = 0; k < indexCount; ++k) {
        wide[k] = OctreeVertexIndex(octree, k);
        const float* v = reinterpret_cast<const float*>(vertices + OctreeVertexStride(octree) * wide[k]);
        sink = sink + v[0] + v[5];
    }
    octree_node* nodes = OctreeNodes(octree);
    for (uint32_t n = 0; n < octree->nodeCount; ++n) {
        nodes[n].aabbExtentY += kBoxWidening;
        sink = sink + nodes[n].aabbOriginX - nodes[n].aabbExtentX;
    }
    CullAgainstHalfSpace(octree);
    return 0;
}
