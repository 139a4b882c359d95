/*
 * Checks octree file images before they are used and builds new ones for writing. ValidateOctree
 * runs three passes, each relying on the one before: CheckLength works out where the sections lie
 * and that they fit, CheckTree follows the child links from the root, and CheckIndices compares
 * the vertex indices with the vertex count. The first fault ends the check. EncodeOctree lays out
 * the same sections in the same order with the same index width rule, but does not validate its
 * input.
 */
#include "engine/OctreeFile.h"

#include <cstring>

namespace {
// Reads through memcpy: a span handed in by a fuzzer or a test need not be aligned.
template <typename T> T ReadAt(std::span<const uint8_t> bytes, uint64_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// Section positions worked out from the header. Offsets are 64-bit because the counts come from
// the file: 200,000,000 vertices of 24 bytes already exceed 32 bits.
struct Layout {
    uint32_t magic;
    uint32_t nodeCount;
    uint32_t vertexCount;
    uint64_t vertexOffset;
    uint64_t faceOffset;
    uint32_t faceCount;
    uint64_t indexWidth;

    // Does no bounds check: n must be below nodeCount, and CheckLength must have found the node
    // table inside bytes.
    octree_node node(std::span<const uint8_t> bytes, uint32_t n) const {
        return ReadAt<octree_node>(bytes, sizeof(octree_struct) + uint64_t{n} * sizeof(octree_node));
    }
};

OctreeCheck Fault(OctreeFault fault, uint32_t where = 0) {
    return {fault, where};
}

// Header, magic, node count and the length of every section.
OctreeCheck CheckLength(std::span<const uint8_t> bytes, Layout& layout) {
    if (bytes.size() < sizeof(octree_struct)) {
        return Fault(OctreeFault::shorterThanHeader);
    }
    octree_struct header = ReadAt<octree_struct>(bytes, 0);
    if (header.magic != kOctreeUntexturedMagic && header.magic != kOctreeTexturedMagic) {
        return Fault(OctreeFault::badMagic);
    }
    if (header.nodeCount == 0) {
        return Fault(OctreeFault::noNodes);
    }
    // Child links are 16-bit and 0xffff means no child, so 65534 is the highest index a link can
    // name.
    if (header.nodeCount > kOctreeMaxNodes) {
        return Fault(OctreeFault::tooManyNodes);
    }
    uint64_t stride = header.magic == kOctreeUntexturedMagic ? 24 : 32;
    layout = {
        header.magic, header.nodeCount, header.vertexCount, 0, 0, 0, header.vertexCount > 65535 ? 4u : 2u};
    layout.vertexOffset = sizeof(octree_struct) + uint64_t{header.nodeCount} * sizeof(octree_node);
    // With 2 nodes and 100 untextured vertices, the vertices start at 12 + 96 = 108 and the faces
    // at 108 + 2400 = 2508.
    layout.faceOffset = layout.vertexOffset + stride * header.vertexCount;
    if (bytes.size() < layout.faceOffset) {
        return Fault(OctreeFault::shorterThanSections);
    }
    // Node 0 may be read only now, after the test above has shown that the node table is present.
    layout.faceCount = layout.node(bytes, 0).faceCount;
    // The subtraction can't wrap, since the size is at least faceOffset here. Bytes beyond the
    // face array are accepted.
    if (bytes.size() - layout.faceOffset < 3 * layout.indexWidth * layout.faceCount) {
        return Fault(OctreeFault::shorterThanSections);
    }
    return {};
}

// The sum is made in 64 bits; in 32 bits, a firstFace of 4294967295 with 2 faces would wrap to 1
// and seem to fit.
bool RangeInside(const octree_node& inner, uint64_t first, uint64_t count) {
    return inner.firstFace >= first && uint64_t{inner.firstFace} + inner.faceCount <= first + count;
}

// Walks the tree from the root: child links in range, no node met twice, ranges nested.
// Empty nodes are never drawn, so only ranges that hold triangles are checked.
OctreeCheck CheckTree(std::span<const uint8_t> bytes, const Layout& layout) {
    // Marking nodes as they are queued bounds the walk: each enters pending at most once, so a
    // cycle of links ends in a fault instead of an endless loop.
    std::vector<bool> reached(layout.nodeCount, false);
    std::vector<uint32_t> pending{0};
    reached[0] = true;
    // As layout.faceCount is the root's own count, this passes only when the root's firstFace is
    // 0.
    if (!RangeInside(layout.node(bytes, 0), 0, layout.faceCount)) {
        return Fault(OctreeFault::rangeOutsideFaceArray, 0);
    }
    while (!pending.empty()) {
        uint32_t n = pending.back();
        pending.pop_back();
        octree_node parent = layout.node(bytes, n);
        if (OctreeIsLeaf(parent)) {
            continue;
        }
        for (int c = 0; c < 8; ++c) {
            uint32_t child = OctreeChild(parent, c);
            // Only the first link marks a leaf, so an inner node needs eight real children: 0xffff
            // in a later slot is never below nodeCount and fails here.
            if (child >= layout.nodeCount) {
                return Fault(OctreeFault::childOutOfRange, n);
            }
            // The root is already marked as reached, so this test must come first for the fault to
            // be told apart from nodeReachedTwice.
            if (child == 0) {
                return Fault(OctreeFault::rootIsChild, n);
            }
            if (reached[child]) {
                return Fault(OctreeFault::nodeReachedTwice, child);
            }
            reached[child] = true;
            octree_node node = layout.node(bytes, child);
            // A node with triangles below an empty parent fails too, as nothing fits in a range of
            // 0 faces.
            if (node.faceCount != 0 && !RangeInside(node, parent.firstFace, parent.faceCount)) {
                return Fault(OctreeFault::rangeOutsideParent, child);
            }
            pending.push_back(child);
        }
    }
    return {};
}

template <typename Index> OctreeCheck CheckIndices(std::span<const uint8_t> bytes, const Layout& layout) {
    uint64_t count = uint64_t{3} * layout.faceCount;
    for (uint64_t k = 0; k < count; ++k) {
        if (ReadAt<Index>(bytes, layout.faceOffset + k * sizeof(Index)) >= layout.vertexCount) {
            // Reports the triangle, not the index: k = 14 is in triangle 4.
            return Fault(OctreeFault::vertexIndexOutOfRange, static_cast<uint32_t>(k / 3));
        }
    }
    return {};
}
} // namespace

OctreeCheck ValidateOctree(std::span<const uint8_t> bytes) {
    Layout layout{};
    OctreeCheck check = CheckLength(bytes, layout);
    if (check.valid()) {
        check = CheckTree(bytes, layout);
    }
    if (check.valid()) {
        check = layout.indexWidth == 4 ? CheckIndices<uint32_t>(bytes, layout)
                                       : CheckIndices<uint16_t>(bytes, layout);
    }
    return check;
}

const char* OctreeFaultText(OctreeFault fault) {
    switch (fault) {
    case OctreeFault::none:
        return "valid";
    case OctreeFault::shorterThanHeader:
        return "shorter than the header";
    case OctreeFault::badMagic:
        return "unknown magic number";
    case OctreeFault::noNodes:
        return "no node";
    case OctreeFault::tooManyNodes:
        return "more than 65535 nodes";
    case OctreeFault::shorterThanSections:
        return "shorter than the sections its header declares";
    case OctreeFault::childOutOfRange:
        return "child index outside the node table";
    case OctreeFault::rootIsChild:
        return "the root is a child";
    case OctreeFault::nodeReachedTwice:
        return "a node is the child of two nodes";
    case OctreeFault::rangeOutsideFaceArray:
        return "the root's range is not the face array";
    case OctreeFault::rangeOutsideParent:
        return "a child's range leaves its parent's";
    case OctreeFault::vertexIndexOutOfRange:
        return "vertex index not below the vertex count";
    }
    // Reached only by a value that is none of the enumerators.
    return "unknown fault";
}

// The caller must keep vertexCount in step with the vertices array (6 or 8 floats each, by the
// magic), because readers compute the face offset from vertexCount.
std::vector<uint8_t> EncodeOctree(const OctreeContents& contents) {
    octree_struct header{contents.magic, static_cast<uint32_t>(contents.nodes.size()), contents.vertexCount};
    size_t indexWidth = contents.vertexCount > 65535 ? 4 : 2;
    size_t nodeBytes = contents.nodes.size() * sizeof(octree_node);
    size_t vertexBytes = contents.vertices.size() * sizeof(float);
    std::vector<uint8_t> image(sizeof header + nodeBytes + vertexBytes +
                               contents.indices.size() * indexWidth);
    uint8_t* out = image.data();
    auto put = [&out](const void* data, size_t length) {
        // An empty vector may give a null pointer, which memcpy must not be handed even for 0
        // bytes.
        if (length != 0) {
            std::memcpy(out, data, length);
            out += length;
        }
    };
    put(&header, sizeof header);
    put(contents.nodes.data(), nodeBytes);
    put(contents.vertices.data(), vertexBytes);
    if (indexWidth == 4) {
        put(contents.indices.data(), contents.indices.size() * 4);
        return image;
    }
    for (uint32_t index : contents.indices) {
        // Loses nothing as long as each index is below vertexCount, which is at most 65535 on this
        // path.
        uint16_t narrow = static_cast<uint16_t>(index);
        put(&narrow, 2);
    }
    return image;
}
