// The CPU's reading of heights where the vertex stage reads them, and the map cell under a point.
#include "terrain/HeightRead.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// 4 x 4, each sample its row * 10 + column: a read names the texels it used.
const std::vector<float> kSamples = {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33};
const HeightMapView kMap{kSamples, 4};

struct VertexCase {
    int row, column;
    float nearest, linear;
};

TEST(HeightRead, VerticesReadTheTexelOrTheMeanOfTheFourAroundTheirCornerClampedAtTheEdges) {
    const VertexCase cases[] = {
        {0, 0, 0.0f, 0.0f},   // the corner: all four clamp onto texel (0, 0)
        {1, 1, 11.0f, 5.5f},  // (0 + 1 + 10 + 11) / 4
        {2, 3, 23.0f, 17.5f}, // texels (1..2, 2..3)
        {4, 4, 33.0f, 33.0f}, // the far corner, past the last texel
        {0, 2, 2.0f, 1.5f},   // the top edge: rows -1 and 0 are both row 0
        {-1, 5, 3.0f, 3.0f},  // beyond the map, as normals read one vertex outside
    };
    for (const VertexCase& c : cases) {
        EXPECT_EQ(VertexHeight(kMap, c.row, c.column, false), c.nearest) << c.row << ", " << c.column;
        EXPECT_EQ(VertexHeight(kMap, c.row, c.column, true), c.linear) << c.row << ", " << c.column;
    }
}

struct PointCase {
    float x, z;
    std::optional<MapCell> cell;
};

TEST(HeightRead, APointLiesInTheCellOfItsTexelColumnFromXRowFromZ) {
    const float cell = kGroundExtent / 4.0f;
    const PointCase cases[] = {
        {-kGroundHalfExtent, -kGroundHalfExtent, MapCell{0, 0}},
        {-kGroundHalfExtent + cell, -kGroundHalfExtent + 0.5f, MapCell{0, 1}},
        {0.0f, -kGroundHalfExtent + 2.5f * cell, MapCell{2, 2}},
        {kGroundHalfExtent - 0.01f, kGroundHalfExtent - 0.01f, MapCell{3, 3}},
        {kGroundHalfExtent, 0.0f, std::nullopt},
        {0.0f, -kGroundHalfExtent - 0.01f, std::nullopt},
    };
    for (const PointCase& c : cases) {
        const std::optional<MapCell> found = MapCellAt(c.x, c.z, 4);
        ASSERT_EQ(found.has_value(), c.cell.has_value()) << c.x << ", " << c.z;
        if (found) {
            EXPECT_EQ(found->row, c.cell->row) << c.x << ", " << c.z;
            EXPECT_EQ(found->column, c.cell->column) << c.x << ", " << c.z;
        }
    }
}

} // namespace
