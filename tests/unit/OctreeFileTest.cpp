/*
 * Checks the validator and the accessors of the octree file format on byte images built in memory.
 * The parameterized test encodes a good mesh, confirms that it is valid, damages one spot and
 * expects the matching fault. The remaining tests cover truncation, trailing bytes, both vertex
 * sizes and both index widths. An image is laid out as header, nodes, vertices, then faces, and
 * the offsets used for patching follow that order.
 */
#include "engine/OctreeFile.h"
#include "support/OctreeFixtures.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstring>
#include <functional>

namespace {
constexpr size_t kHeader = sizeof(octree_struct);

// Byte position of a field of node n, counted from 0 at the root; field comes from offsetof.
size_t NodeOffset(uint32_t n, size_t field) {
    return kHeader + n * sizeof(octree_node) + field;
}

// Callers spell out T because it sets how many bytes are overwritten: a plain literal would be an
// int and spill over a 16-bit field into its neighbour. The offset must leave room for T, as
// nothing here checks it.
template <typename T> void Patch(std::vector<uint8_t>& bytes, size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Face array offset of the quadrant mesh: 9 nodes, 9 vertices of 24 bytes.
constexpr size_t kQuadrantFaces = kHeader + 9 * sizeof(octree_node) + 9 * 24;

// One way to damage a valid image and the fault it must give; what also becomes the test's name.
struct BrokenFile {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> breakIt;
    OctreeFault fault;
};

class BrokenOctreeFile : public testing::TestWithParam<BrokenFile> {};

TEST_P(BrokenOctreeFile, IsRejectedWithItsFault) {
    std::vector<uint8_t> bytes = EncodeOctree(QuadrantMesh());
    // Without this check a fault in the undamaged image could pass for the effect of the patch.
    ASSERT_TRUE(ValidateOctree(bytes).valid());
    GetParam().breakIt(bytes);
    EXPECT_EQ(ValidateOctree(bytes).fault, GetParam().fault) << OctreeFaultText(ValidateOctree(bytes).fault);
}

// The quadrant mesh is a root, node 0, with eight children, nodes 1 to 8, over 8 triangles and 9
// vertices. So node index 9, vertex index 9 and a root count of 9 faces are each the first value
// too large. Each case must keep clear of the other faults, since the test compares the one fault
// reported.
INSTANTIATE_TEST_SUITE_P(
    OneByteOrFieldOff, BrokenOctreeFile,
    testing::Values(
        BrokenFile{"header cut", [](auto& b) { b.resize(kHeader - 1); }, OctreeFault::shorterThanHeader},
        BrokenFile{"magic in the other byte order", [](auto& b) { Patch<uint32_t>(b, 0, 0x626c616d); },
                   OctreeFault::badMagic},
        BrokenFile{"no node", [](auto& b) { Patch<uint32_t>(b, 4, 0); }, OctreeFault::noNodes},
        BrokenFile{"65536 nodes", [](auto& b) { Patch<uint32_t>(b, 4, 65536); }, OctreeFault::tooManyNodes},
        BrokenFile{"last byte missing", [](auto& b) { b.pop_back(); }, OctreeFault::shorterThanSections},
        BrokenFile{"one node more than stored", [](auto& b) { Patch<uint32_t>(b, 4, 10); },
                   OctreeFault::shorterThanSections},
        BrokenFile{"vertex count beyond the file", [](auto& b) { Patch<uint32_t>(b, 8, 0x7fffffff); },
                   OctreeFault::shorterThanSections},
        BrokenFile{"root faces beyond the file",
                   [](auto& b) { Patch<uint32_t>(b, NodeOffset(0, offsetof(octree_node, faceCount)), 9); },
                   OctreeFault::shorterThanSections},
        BrokenFile{"child index past the table",
                   [](auto& b) { Patch<uint16_t>(b, NodeOffset(0, offsetof(octree_node, childIndex3)), 9); },
                   OctreeFault::childOutOfRange},
        BrokenFile{
            "inner node missing child 8",
            [](auto& b) { Patch<uint16_t>(b, NodeOffset(0, offsetof(octree_node, childIndex8)), 0xffff); },
            OctreeFault::childOutOfRange},
        BrokenFile{"root as its own child",
                   [](auto& b) { Patch<uint16_t>(b, NodeOffset(0, offsetof(octree_node, childIndex2)), 0); },
                   OctreeFault::rootIsChild},
        BrokenFile{"one node twice",
                   [](auto& b) { Patch<uint16_t>(b, NodeOffset(0, offsetof(octree_node, childIndex2)), 1); },
                   OctreeFault::nodeReachedTwice},
        BrokenFile{"leaf made a parent of its sibling",
                   [](auto& b) {
                       // Fills all eight child slots of node 1 with 2, 3, 4, 5, 6, 7, 8 and 2
                       // again. A slot left empty would give childOutOfRange instead; these nodes
                       // are already children of the root.
                       for (size_t c = 0; c < 8; ++c) {
                           Patch<uint16_t>(b, NodeOffset(1, offsetof(octree_node, childIndex1) + 2 * c),
                                           static_cast<uint16_t>(2 + c % 7));
                       }
                   },
                   OctreeFault::nodeReachedTwice},
        BrokenFile{"root range shifted",
                   [](auto& b) { Patch<uint32_t>(b, NodeOffset(0, offsetof(octree_node, firstFace)), 1); },
                   OctreeFault::rangeOutsideFaceArray},
        BrokenFile{"child range past its parent",
                   [](auto& b) { Patch<uint32_t>(b, NodeOffset(4, offsetof(octree_node, firstFace)), 7); },
                   OctreeFault::rangeOutsideParent},
        BrokenFile{"empty child given triangles outside",
                   [](auto& b) {
                       // In 32 bits 0xfffffffe + 4 wraps round to 2, so an end computed at that
                       // width would seem to lie inside the parent's range.
                       Patch<uint32_t>(b, NodeOffset(5, offsetof(octree_node, firstFace)), 0xfffffffe);
                       Patch<uint32_t>(b, NodeOffset(5, offsetof(octree_node, faceCount)), 4);
                   },
                   OctreeFault::rangeOutsideParent},
        BrokenFile{"vertex index equal to the vertex count",
                   [](auto& b) { Patch<uint16_t>(b, kQuadrantFaces + 2 * 7, 9); },
                   OctreeFault::vertexIndexOutOfRange}),
    [](const testing::TestParamInfo<BrokenFile>& test) {
        // Test names may hold just letters, digits and underscores, so "header cut" becomes
        // header_cut. Descriptions must stay distinct after this replacement.
        std::string name;
        for (const char* c = test.param.what; *c; ++c) {
            // The cast is needed because isalnum is undefined for negative char values.
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return name;
    });

TEST(OctreeFile, EveryShorterPrefixIsRejected) {
    std::vector<uint8_t> bytes = EncodeOctree(QuadrantMesh());
    // Starts at the empty span and stops one byte short of the whole image, so cuts in each
    // section are tried.
    for (size_t length = 0; length < bytes.size(); ++length) {
        EXPECT_FALSE(ValidateOctree(std::span(bytes.data(), length)).valid()) << length;
    }
}

TEST(OctreeFile, AcceptsBothVariantsAndTrailingBytes) {
    std::vector<uint8_t> textured = EncodeOctree(QuadrantMesh(kOctreeTexturedMagic));
    EXPECT_TRUE(ValidateOctree(textured).valid());
    // A textured vertex takes 32 bytes instead of 24; the faces are 8 triangles of three 2-byte
    // indices.
    EXPECT_EQ(textured.size(), kHeader + 9 * sizeof(octree_node) + 9 * 32 + 8 * 3 * 2);
    std::vector<uint8_t> longer = EncodeOctree(QuadrantMesh());
    longer.insert(longer.end(), 5, 0xab);
    EXPECT_TRUE(ValidateOctree(longer).valid());
}

TEST(OctreeFile, WideIndicesAreCheckedAtTheirWidth) {
    std::vector<uint8_t> bytes = EncodeOctree(LeafMesh(65536, 4));
    ASSERT_EQ(bytes.size(), kHeader + sizeof(octree_node) + 65536 * 24 + 4 * 3 * 4);
    ASSERT_TRUE(ValidateOctree(bytes).valid());
    size_t faces = kHeader + sizeof(octree_node) + 65536 * 24;
    // Index 10 is the second corner of triangle 3, as 10 / 3 = 3, which is what where reports. The
    // value 65536 is the first past the last vertex; read as two 16-bit halves it would look like
    // 0 and 1, both in range.
    Patch<uint32_t>(bytes, faces + 4 * 10, 65536);
    OctreeCheck check = ValidateOctree(bytes);
    EXPECT_EQ(check.fault, OctreeFault::vertexIndexOutOfRange);
    EXPECT_EQ(check.where, 3u);
}

TEST(OctreeFile, AccessorsReadTheImageInPlace) {
    // 65535 vertices still use 2-byte indices, while the 65536 of the test above use 4.
    std::vector<uint8_t> bytes = EncodeOctree(LeafMesh(65535, 3));
    auto* octree = reinterpret_cast<octree_struct*>(bytes.data());
    EXPECT_EQ(OctreeIndexWidth(octree), 2u);
    EXPECT_EQ(OctreeVertexStride(octree), 24u);
    EXPECT_EQ(OctreeFaceCount(octree), 3u);
    // 65534 is the last vertex; read as a signed 16-bit value it would come out as -2.
    EXPECT_EQ(OctreeVertexIndex(octree, 4), 65534u);
    EXPECT_EQ(OctreeVertexIndex(octree, 8), 14u);
    // Three triangles of three 2-byte indices are 18 bytes, which must end exactly where the image
    // does.
    EXPECT_EQ(OctreeFaces(octree) + 3 * 3 * 2, bytes.data() + bytes.size());
}
} // namespace
