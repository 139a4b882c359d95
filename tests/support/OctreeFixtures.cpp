/*
 * Builds small octree contents in memory and turns bytes into compressed data or resource files
 * for tests that load them. Both mesh makers add the root node first, because children are named
 * by their position in the node list. WriteResource uses whatever folder the test platform has at
 * that moment, so a test picks its folder before writing.
 */
#include "support/OctreeFixtures.h"

#include "support/TestPlatform.h"

#include <bzlib.h>

#include <stdexcept>

octree_node MakeOctreeNode(uint32_t firstFace, uint32_t faceCount, std::array<float, 3> origin,
                           std::array<float, 3> extent, std::vector<uint16_t> children) {
    octree_node node{firstFace,      faceCount,      origin[0],      origin[1],
                     origin[2],      extent[0],      extent[1],      extent[2],
                     kOctreeNoChild, kOctreeNoChild, kOctreeNoChild, kOctreeNoChild,
                     kOctreeNoChild, kOctreeNoChild, kOctreeNoChild, kOctreeNoChild};
    // Writes through a pointer to the first child field, which relies on the eight fields lying
    // one after another. Entries after the eighth are ignored, and fields beyond a shorter list
    // keep kOctreeNoChild.
    for (size_t c = 0; c < children.size() && c < 8; ++c) {
        (&node.childIndex1)[c] = children[c];
    }
    return node;
}

OctreeContents QuadrantMesh(uint32_t magic) {
    OctreeContents mesh;
    mesh.magic = magic;
    mesh.vertexCount = 9;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Vertex i * 3 + j lies at x = j - 1, z = i - 1: for i = 2, j = 0 that is vertex 6 at
            // (-1, 0, 1).
            mesh.vertices.insert(mesh.vertices.end(),
                                 {static_cast<float>(j - 1), 0.0f, static_cast<float>(i - 1)});
            mesh.vertices.insert(mesh.vertices.end(), {0.0f, 1.0f, 0.0f});
            // Texture coordinates make a vertex 8 floats long instead of 6.
            if (magic != kOctreeUntexturedMagic) {
                mesh.vertices.insert(mesh.vertices.end(), {j * 0.5f, i * 0.5f});
            }
        }
    }
    // The child numbers hold only if the two loops below add the quadrants first and the empty
    // nodes after them.
    mesh.nodes.push_back(MakeOctreeNode(0, 8, {0, 0, 0}, {1, 0, 1}, {1, 2, 3, 4, 5, 6, 7, 8}));
    for (uint32_t q = 0; q < 4; ++q) {
        uint32_t row = q / 2;
        uint32_t column = q % 2;
        // For q = 3, row and column are 1 and the triangles are 4, 7, 5 and 5, 7, 8.
        auto v = [&](uint32_t i, uint32_t j) { return (row + i) * 3 + column + j; };
        mesh.indices.insert(mesh.indices.end(), {v(0, 0), v(1, 0), v(0, 1), v(0, 1), v(1, 0), v(1, 1)});
        // The subtraction is done in float, so column 0 gives -0.5 and does not wrap as unsigned.
        mesh.nodes.push_back(MakeOctreeNode(2 * q, 2, {column - 0.5f, 0, row - 0.5f}, {0.5f, 0, 0.5f}));
    }
    for (uint32_t q = 0; q < 4; ++q) {
        mesh.nodes.push_back(MakeOctreeNode(2 * q, 0, {0, 0, 0}, {0, 0, 0}));
    }
    return mesh;
}

OctreeContents LeafMesh(uint32_t vertexCount, uint32_t faceCount) {
    OctreeContents mesh;
    mesh.vertexCount = vertexCount;
    mesh.vertices.resize(size_t{6} * vertexCount, 0.0f);
    for (uint32_t t = 0; t < faceCount; ++t) {
        // With 5 vertices, triangle 6 uses 1, 4 and 42 % 5 = 2. vertexCount is the divisor, so it
        // must not be 0 when there are faces.
        mesh.indices.insert(mesh.indices.end(), {t % vertexCount, vertexCount - 1, (t * 7) % vertexCount});
    }
    mesh.nodes.push_back(MakeOctreeNode(0, faceCount, {0, 0, 0}, {1, 1, 1}));
    return mesh;
}

std::vector<uint8_t> Bzip2Compress(const std::vector<uint8_t>& data) {
    // One spare byte: libbz2 refuses a null source even for empty data.
    std::vector<char> source(data.begin(), data.end());
    source.push_back(0);
    // bzip2's worst case: 1% larger plus 600 bytes.
    std::vector<char> compressed(data.size() + data.size() / 100 + 600);
    unsigned length = static_cast<unsigned>(compressed.size());
    // length goes in as the capacity and comes back as the bytes written, which is the part copied
    // below.
    if (BZ2_bzBuffToBuffCompress(compressed.data(), &length, source.data(),
                                 static_cast<unsigned>(data.size()), 9, 0, 0) != BZ_OK) {
        throw std::runtime_error("BZ2_bzBuffToBuffCompress failed");
    }
    return std::vector<uint8_t>(compressed.begin(), compressed.begin() + length);
}

void WriteResource(const std::string& name, const std::string& type, const std::vector<uint8_t>& bytes) {
    WriteFile(testPlatform().resources / (name + "." + type), std::string(bytes.begin(), bytes.end()));
}
