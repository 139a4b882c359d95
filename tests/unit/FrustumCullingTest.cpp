/*
 * Tests view-frustum culling at three levels: taking six planes out of the matrices, sorting one
 * box against them, and walking an octree to list the nodes to draw. The plane test uses a tilted
 * perspective camera and compares every sample point with clip space. The box and tree tests use
 * the unit cube as the frustum instead, so their results can be worked out by hand. The tree walk
 * takes its planes and its output position from globals, which the test has to set before it calls
 * the walk.
 */
#include "engine/FrustumCulling.h"
#include "support/OctreeFixtures.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {
// The cube [-1, 1]^3 as six planes in the culling's order.
constexpr float kUnitCube[6][4] = {{1, 0, 0, 1},  {-1, 0, 0, 1}, {0, 1, 0, 1},
                                   {0, -1, 0, 1}, {0, 0, 1, 1},  {0, 0, -1, 1}};

struct BoxCase {
    const char* what;
    std::array<float, 6> box; // centre, half-sizes
    // 1 is wholly inside, 0 is outside and -1 is cut. With centre x = 1 and half-size 0.5 the box
    // spans 0.5 to 1.5, so the plane 1 - x gives 0.5 at one side and -0.5 at the other: -1.
    int expected;
};

TEST(AABoxInFrustum, ClassifiesBoxes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const BoxCase cases[] = {
        {"inside", {0, 0, 0, 0.5f, 0.5f, 0.5f}, 1},
        {"touching from inside", {0, 0, 0, 1, 1, 1}, 1},
        {"outside to the right", {3, 0, 0, 0.5f, 0.5f, 0.5f}, 0},
        {"outside behind", {0, 0, -5, 1, 1, 1}, 0},
        {"cut by one plane", {1, 0, 0, 0.5f, 0.5f, 0.5f}, -1},
        {"enclosing the frustum", {0, 0, 0, 4, 4, 4}, -1},
        // A corner value that is not a number counts as in, so such a box is drawn, never lost.
        {"not-a-number centre far away", {nan, 50, 0, 0.5f, 0.5f, 0.5f}, 1},
        {"not-a-number extent", {50, 0, 0, nan, 0.5f, 0.5f}, 1},
    };
    for (const BoxCase& c : cases) {
        const auto& b = c.box;
        EXPECT_EQ(AABoxInFrustum(kUnitCube, b[0], b[1], b[2], b[3], b[4], b[5]), c.expected) << c.what;
    }
}

TEST(ExtractFrustumPlanes, AgreeWithClipSpace) {
    matrix44f projection = glm::perspective(glm::radians(50.0f), 1.6f, 0.5f, 200.0f);
    matrix44f modelview =
        glm::rotate(glm::translate(matrix44f(1.0f), {3, -2, -10}), 0.7f, vector3f(0, 1, 0.3f));
    float planes[6][4];
    ExtractFrustumPlanes(modelview, projection, planes);
    int inside = 0;
    // The grid has 17 x 13 x 26 = 5746 points and reaches past the frustum in all directions,
    // including behind the camera.
    for (float x = -60; x <= 60; x += 7.5f) {
        for (float y = -40; y <= 40; y += 6.5f) {
            for (float z = -250; z <= 30; z += 11.0f) {
                glm::vec4 clip = projection * modelview * glm::vec4(x, y, z, 1);
                // A point behind the camera has a negative w, which no absolute value can be
                // below, so it counts as outside without a special case.
                bool inClip =
                    std::abs(clip.x) <= clip.w && std::abs(clip.y) <= clip.w && std::abs(clip.z) <= clip.w;
                bool inPlanes = true;
                for (const float* p : planes) {
                    // Only the sign of the distance matters here, so the planes need not have unit
                    // normals.
                    inPlanes = inPlanes && p[0] * x + p[1] * y + p[2] * z + p[3] >= 0;
                }
                EXPECT_EQ(inPlanes, inClip) << x << " " << y << " " << z;
                inside += inClip;
            }
        }
    }
    // Without this, planes that reject everything would pass if the camera saw none of the grid.
    EXPECT_GT(inside, 100);
    // Left is row 3 + row 0 of projection x modelview, unnormalised.
    matrix44f m = projection * modelview;
    // glm indexes columns first, so m[k][3] is row 3 of column k. Plane 0 states x >= -w, and
    // plane 5, row 3 minus row 2, states z <= w.
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(planes[0][k], m[k][3] + m[k][0]);
        EXPECT_FLOAT_EQ(planes[5][k], m[k][3] - m[k][2]);
    }
}

// Boxes against the unit cube: inside, outside, cut.
constexpr std::array<float, 3> kIn{0, 0, 0};
constexpr std::array<float, 3> kOut{5, 0, 0};
// With half-size 0.5 this box spans x from 0.5 to 1.5 and straddles the plane at x = 1, while kOut
// starts at 4.5.
constexpr std::array<float, 3> kCut{1, 0, 0};
constexpr std::array<float, 3> kHalf{0.5f, 0.5f, 0.5f};

struct TreeCase {
    const char* what;
    std::vector<octree_node> nodes;
    std::vector<uint16_t> expected;
};

std::vector<TreeCase> TreeCases() {
    // These are node indices, so a root made with them has to be node 0 of a list of at least nine
    // nodes.
    std::vector<uint16_t> children{1, 2, 3, 4, 5, 6, 7, 8};
    auto leaf = [](uint32_t first, uint32_t count, std::array<float, 3> at) {
        return MakeOctreeNode(first, count, at, kHalf);
    };
    auto root = [&](uint32_t count, std::array<float, 3> at) {
        return MakeOctreeNode(0, count, at, kHalf, children);
    };
    // Children: inside, outside, cut, empty inside, cut with 2000 and grandchildren 9 to 16, three more.
    std::vector<octree_node> split{
        root(6000, kCut),      leaf(0, 500, kIn),
        leaf(500, 500, kOut),  leaf(1000, 500, kCut),
        leaf(1500, 0, kIn),    MakeOctreeNode(1500, 2000, kCut, kHalf, {9, 10, 11, 12, 13, 14, 15, 16}),
        leaf(3500, 900, kCut), leaf(4400, 1000, kOut),
        leaf(5400, 600, kIn)};
    // Eight runs of 250 faces from face 1500 on share out the 2000 faces of node 5. Even g lies
    // inside, which leaves nodes 9, 11, 13 and 15 visible.
    for (uint32_t g = 0; g < 8; ++g) {
        split.push_back(leaf(1500 + 250 * g, 250, g % 2 ? kOut : kIn));
    }
    std::vector<octree_node> nineNodes(9, leaf(0, 100, kIn));
    auto withRoot = [&](octree_node r) {
        std::vector<octree_node> nodes = nineNodes;
        nodes[0] = r;
        return nodes;
    };
    // In the mixed tree, node 2 and node 7 are outside, node 4 is empty, and nodes 3 and 6 are cut
    // leaves that are listed whole. Node 5 is split, so its visible children appear between 3 and
    // 6.
    return {
        {"empty root", withRoot(root(0, kIn)), {}},
        {"root inside", withRoot(root(5000, kIn)), {0}},
        {"root outside", withRoot(root(5000, kOut)), {}},
        {"cut root of 999", withRoot(root(999, kCut)), {0}},
        {"cut root of 1000 is split", withRoot(root(1000, kCut)), {1, 2, 3, 4, 5, 6, 7, 8}},
        {"cut leaf of 5000", {leaf(0, 5000, kCut)}, {0}},
        {"mixed children, depth first", split, {1, 3, 9, 11, 13, 15, 6, 8}},
    };
}

TEST(VfcTestOctreeNode, ListsTheNodesToDraw) {
    std::memcpy(frustum, kUnitCube, sizeof frustum);
    for (const TreeCase& c : TreeCases()) {
        OctreeContents contents;
        contents.nodes = c.nodes;
        std::vector<uint8_t> image = EncodeOctree(contents);
        // One slot per node is enough, as a node is listed at most once. The filler is no valid
        // index here, so a slot that is counted but not written shows up in the comparison.
        std::vector<uint16_t> list(c.nodes.size(), 0xeeee);
        // The walk advances this global as it lists nodes, so a value left from the previous case
        // would shift the output and spoil the count read below.
        _visibleNodeStackTop = 0;
        vfcTestOctreeNode(reinterpret_cast<octree_struct*>(image.data()), list.data(), 0);
        list.resize(_visibleNodeStackTop);
        EXPECT_EQ(list, c.expected) << c.what;
    }
}
} // namespace
