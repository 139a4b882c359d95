// The grid meshes that the build writes among the resources.
#include "engine/OctreeFile.h"
#include "engine/Resources.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <string>

namespace {
// The parameter is the number of cells along one side. Each test gets its own freshly loaded mesh,
// and a fatal failure in SetUp keeps the test body from running.
class GridMesh : public testing::TestWithParam<uint32_t> {
  protected:
    void SetUp() override {
        std::optional<std::string> path = PathForResource("grid_" + std::to_string(GetParam()), "octree");
        ASSERT_TRUE(path) << "the build writes the grid meshes";
        std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(*path);
        ASSERT_TRUE(bytes);
        image = std::move(*bytes);
        OctreeCheck check = ValidateOctree(image);
        ASSERT_TRUE(check.valid()) << OctreeFaultText(check.fault);
        // The cast comes after validation because the tests then follow the counts and offsets in
        // the file without checks of their own.
        mesh = reinterpret_cast<const octree_struct*>(image.data());
    }

    glm::vec3 position(uint32_t v) const {
        // A vertex takes 24 bytes: three floats of position, then three of normal.
        const float* p = reinterpret_cast<const float*>(OctreeVertices(mesh) + 24 * v);
        return {p[0], p[1], p[2]};
    }

    // Owns the bytes that mesh points into, so it must not be resized or replaced while mesh is in
    // use.
    std::vector<uint8_t> image;
    const octree_struct* mesh = nullptr;
};

TEST_P(GridMesh, HasTheCountsAndTheVertexMapping) {
    uint32_t n = GetParam();
    EXPECT_EQ(mesh->magic, kOctreeUntexturedMagic);
    // For n = 16 this is 17 x 17 = 289 vertices, with 2 x 16 x 16 = 512 triangles.
    EXPECT_EQ(mesh->vertexCount, (n + 1) * (n + 1));
    EXPECT_EQ(OctreeFaceCount(mesh), 2 * n * n);
    for (uint32_t i = 0; i <= n; ++i) {
        for (uint32_t j = 0; j <= n; ++j) {
            const float* v = reinterpret_cast<const float*>(OctreeVertices(mesh) + 24 * (i * (n + 1) + j));
            // Column j runs along x and row i along z. For n = 16 a cell is 32 wide, so j = 1 lies
            // at x = -224. The sizes are powers of two, so the positions are exact floats and can
            // be compared with equality.
            ASSERT_EQ(glm::vec3(v[0], v[1], v[2]),
                      glm::vec3(-256.0f + j * 512.0f / n, 0, -256.0f + i * 512.0f / n));
            ASSERT_EQ(glm::vec3(v[3], v[4], v[5]), glm::vec3(0, 1, 0));
        }
    }
}

TEST_P(GridMesh, TrianglesFaceUpAndCoverEachCellOnce) {
    uint32_t n = GetParam();
    std::vector<int> cover(size_t{n} * n, 0);
    for (uint32_t t = 0; t < OctreeFaceCount(mesh); ++t) {
        glm::vec3 a = position(OctreeVertexIndex(mesh, 3 * t));
        glm::vec3 b = position(OctreeVertexIndex(mesh, 3 * t + 1));
        glm::vec3 c = position(OctreeVertexIndex(mesh, 3 * t + 2));
        // A positive y means the winding faces up; a triangle without area would give 0 and fail
        // too.
        ASSERT_GT(glm::cross(b - a, c - a).y, 0.0f) << "triangle " << t;
        // The centroid lies strictly inside the triangle, so it falls in one cell, whereas corners
        // lie on the borders between cells.
        glm::vec3 centre = (a + b + c) / 3.0f;
        auto cell = [n](float coordinate) {
            return static_cast<uint32_t>((coordinate + 256.0f) * n / 512.0f);
        };
        ++cover[cell(centre.z) * n + cell(centre.x)];
    }
    for (int count : cover) {
        ASSERT_EQ(count, 2);
    }
}

TEST_P(GridMesh, NodesSplitIntoQuadrantsWithTightBoxes) {
    const octree_node* nodes = OctreeNodes(mesh);
    for (uint32_t k = 0; k < mesh->nodeCount; ++k) {
        const octree_node& node = nodes[k];
        if (OctreeIsLeaf(node)) {
            EXPECT_LE(node.faceCount, 2048u);
        } else {
            uint32_t sum = 0;
            for (int c = 0; c < 8; ++c) {
                sum += nodes[OctreeChild(node, c)].faceCount;
                // The mesh is flat, so only four of the eight octants can hold faces: the first
                // four must have some and the last four none.
                EXPECT_EQ(nodes[OctreeChild(node, c)].faceCount == 0, c >= 4);
            }
            EXPECT_EQ(sum, node.faceCount);
        }
        // An empty node has no vertices to measure, so low and high would keep their starting
        // values.
        if (node.faceCount == 0) {
            continue;
        }
        glm::vec3 low(1e9f), high(-1e9f);
        // Three indices belong to each face; the product is formed in 64 bits so that it cannot
        // wrap.
        for (uint64_t i = 3 * uint64_t{node.firstFace}; i < 3 * uint64_t{node.firstFace + node.faceCount};
             ++i) {
            low = glm::min(low, position(OctreeVertexIndex(mesh, i)));
            high = glm::max(high, position(OctreeVertexIndex(mesh, i)));
        }
        glm::vec3 origin(node.aabbOriginX, node.aabbOriginY, node.aabbOriginZ);
        glm::vec3 extent(node.aabbExtentX, node.aabbExtentY, node.aabbExtentZ);
        EXPECT_EQ(origin - extent, low) << "node " << k;
        EXPECT_EQ(origin + extent, high) << "node " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(AllSizes, GridMesh, testing::Values(16, 32, 64, 128, 256, 512, 1024));
} // namespace
