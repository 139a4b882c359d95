#pragma once
// The octree mesh file: a little-endian image of header, node records, vertex array and face array,
// kept in memory exactly as read. Accessors view the image in place; ValidateOctree checks every
// invariant that drawing relies on before anything reads past the header.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

static_assert(std::endian::native == std::endian::little, "octree files are read in place");

constexpr uint32_t kOctreeUntexturedMagic = 0x6d616c62; // "blam"
constexpr uint32_t kOctreeTexturedMagic = 0xdeadbeef;
constexpr uint16_t kOctreeNoChild = 0xffff;
constexpr uint32_t kOctreeMaxNodes = 65535;
// Five times the largest grid mesh (grid_1024, about 50 MB): no mesh file, plain or decompressed, is
// read beyond this.
constexpr size_t kOctreeFileLimit = size_t{256} << 20;

struct octree_node {
    uint32_t firstFace;
    uint32_t faceCount;
    float aabbOriginX;
    float aabbOriginY;
    float aabbOriginZ;
    float aabbExtentX;
    float aabbExtentY;
    float aabbExtentZ;
    uint16_t childIndex1;
    uint16_t childIndex2;
    uint16_t childIndex3;
    uint16_t childIndex4;
    uint16_t childIndex5;
    uint16_t childIndex6;
    uint16_t childIndex7;
    uint16_t childIndex8;
};
static_assert(sizeof(octree_node) == 48, "node records are 48 bytes in the file");

// The header; node 0 follows directly, then the other nodes, the vertex array and the face array.
struct octree_struct {
    uint32_t magic;
    uint32_t nodeCount;
    uint32_t vertexCount;
};
static_assert(sizeof(octree_struct) == 12, "the header is three words");
static_assert(alignof(octree_node) <= 4 && alignof(octree_struct) <= 4);

// All accessors expect an image that passed ValidateOctree, held in a block aligned for uint32_t.
inline octree_node* OctreeNodes(octree_struct* octree) {
    return reinterpret_cast<octree_node*>(octree + 1);
}
inline const octree_node* OctreeNodes(const octree_struct* octree) {
    return reinterpret_cast<const octree_node*>(octree + 1);
}
inline bool OctreeIsTextured(const octree_struct* octree) {
    return octree->magic != kOctreeUntexturedMagic;
}
// Bytes per vertex record: position and normal, plus texture coordinates in a textured mesh.
inline size_t OctreeVertexStride(const octree_struct* octree) {
    return OctreeIsTextured(octree) ? 32 : 24;
}
// Bytes per vertex index in the file's face array.
inline size_t OctreeIndexWidth(const octree_struct* octree) {
    return octree->vertexCount > 65535 ? 4 : 2;
}
// Triangles of the whole mesh, the root's face count.
inline uint32_t OctreeFaceCount(const octree_struct* octree) {
    return OctreeNodes(octree)[0].faceCount;
}
inline const uint8_t* OctreeVertices(const octree_struct* octree) {
    return reinterpret_cast<const uint8_t*>(OctreeNodes(octree) + octree->nodeCount);
}
inline const uint8_t* OctreeFaces(const octree_struct* octree) {
    return OctreeVertices(octree) + OctreeVertexStride(octree) * octree->vertexCount;
}
// Vertex index k (0 to 3F - 1) of the face array, at the file's width.
inline uint32_t OctreeVertexIndex(const octree_struct* octree, size_t k) {
    if (OctreeIndexWidth(octree) == 4) {
        return reinterpret_cast<const uint32_t*>(OctreeFaces(octree))[k];
    }
    return reinterpret_cast<const uint16_t*>(OctreeFaces(octree))[k];
}
// Child index c (0 to 7) of a node.
inline uint16_t OctreeChild(const octree_node& node, int c) {
    return (&node.childIndex1)[c];
}
inline bool OctreeIsLeaf(const octree_node& node) {
    return node.childIndex1 == kOctreeNoChild;
}

enum class OctreeFault {
    none,
    shorterThanHeader,
    badMagic,
    noNodes,
    tooManyNodes,
    shorterThanSections,
    childOutOfRange,
    rootIsChild,
    nodeReachedTwice,
    rangeOutsideFaceArray,
    rangeOutsideParent,
    vertexIndexOutOfRange,
};

struct OctreeCheck {
    OctreeFault fault = OctreeFault::none;
    // The node (or, for a vertex index, the triangle) where the fault was found.
    uint32_t where = 0;
    bool valid() const { return fault == OctreeFault::none; }
};

// Checks a whole file image. Reads nothing outside bytes, whatever they hold.
OctreeCheck ValidateOctree(std::span<const uint8_t> bytes);
const char* OctreeFaultText(OctreeFault fault);

// Everything a file holds, for the programs that write octree files.
struct OctreeContents {
    uint32_t magic = kOctreeUntexturedMagic;
    uint32_t vertexCount = 0;
    std::vector<octree_node> nodes;
    std::vector<float> vertices;   // 6 or 8 floats per vertex
    std::vector<uint32_t> indices; // 3 per triangle; written at the file's width
};

// The file image of contents, indices narrowed to 16 bits when vertexCount is at most 65535.
std::vector<uint8_t> EncodeOctree(const OctreeContents& contents);
