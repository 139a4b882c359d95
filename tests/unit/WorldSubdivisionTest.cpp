/*
 * Checks that terrain built in pieces matches terrain built whole: a rectangle of the subdivided
 * world must equal, bit for bit, the same rectangle cut from the full one. Part does the cutting
 * and SameBits the comparison. Further tests compare a shared tile edge, known sample positions
 * and hand-computed averages, and expect exceptions for bad arguments. The last test measures the
 * position-keyed deviates directly, without building a world.
 */
#include "terrain/WorldSubdivision.h"
#include "terrain/PositionKeyedNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Repeatable pattern in [0, 1]. 37 and 101 share no factor, so the 64 samples of an 8 x 8 design
// all differ and a misplaced one shows; sample 3 is 111 % 101 = 10, giving 0.10.
WorldDesign Design(uint32_t size) {
    WorldDesign design{std::vector<float>(size_t(size) * size), size};
    for (size_t i = 0; i < design.samples.size(); i++)
        design.samples[i] = float((i * 37) % 101) / 100.0f;
    return design;
}

// A world of 8 design samples subdivided 4 times: 129 samples a side.
const WorldDesign kDesign = Design(8);
const WorldNoise kNoise{0x5eedull, 4, {0.8f, 0.5f, false}};

// Copies a half-open rectangle out of a row-major world whose rows are side samples long. The
// region must lie inside the world, as indices aren't checked.
std::vector<float> Part(const std::vector<float>& world, uint32_t side, const SampleRegion& region) {
    std::vector<float> part;
    for (uint32_t r = region.rows.begin; r < region.rows.end; r++)
        for (uint32_t c = region.columns.begin; c < region.columns.end; c++)
            part.push_back(world[size_t(r) * side + c]);
    return part;
}

// Stricter than comparing floats: 0.0 and -0.0 differ here. Comparing sizes first keeps memcmp
// within both buffers.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

struct RegionCase {
    std::string name;
    SampleRegion region;
};

class WorldRegionTest : public testing::TestWithParam<RegionCase> {};

// Whatever rectangle builds a sample, alone or inside the whole world, gives it the same bits.
TEST_P(WorldRegionTest, SamplesEqualThoseOfTheWholeWorld) {
    for (const bool perLevel : {false, true}) {
        WorldNoise noise = kNoise;
        noise.roughness.noisePerLevel = perLevel;
        const uint32_t side = WorldSide(kDesign.size, noise.steps);
        const std::vector<float> world = BuildWorldRegion(kDesign, noise, {{0, side}, {0, side}});
        const SampleRegion& region = GetParam().region;
        EXPECT_TRUE(SameBits(BuildWorldRegion(kDesign, noise, region), Part(world, side, region)))
            << "noise per level " << perLevel;
    }
}

// TileWithHalo is InnerTile widened by 7 samples on each side: rows 32 - 7 = 25 to 65 + 7 = 72.
INSTANTIATE_TEST_SUITE_P(Regions, WorldRegionTest,
                         testing::Values(RegionCase{"TopLeftTile", {{0, 33}, {0, 33}}},
                                         RegionCase{"InnerTile", {{32, 65}, {64, 97}}},
                                         RegionCase{"BottomRightTile", {{96, 129}, {96, 129}}},
                                         RegionCase{"TileWithHalo", {{25, 72}, {57, 104}}},
                                         RegionCase{"OddCorners", {{7, 8}, {121, 129}}},
                                         RegionCase{"OneSample", {{77, 78}, {13, 14}}},
                                         RegionCase{"Strip", {{0, 129}, {63, 66}}}),
                         [](const testing::TestParamInfo<RegionCase>& test) { return test.param.name; });

// Neighbouring tiles that share an edge build it alike.
TEST(WorldSubdivision, NeighbouringTilesShareTheirEdgeSamples) {
    const std::vector<float> left = BuildWorldRegion(kDesign, kNoise, {{32, 65}, {0, 33}});
    const std::vector<float> right = BuildWorldRegion(kDesign, kNoise, {{32, 65}, {32, 65}});
    // Both tiles contain world column 32, which is index 32 in a row of the left tile and index 0
    // in the right.
    for (uint32_t r = 0; r < 33; r++)
        EXPECT_EQ(left[r * 33 + 32], right[r * 33]) << "row " << r;
}

// Samples at multiples of 2^S are the design's (its last row and column repeated at the far edge).
TEST(WorldSubdivision, DesignSamplesStayWhereTheyFall) {
    const uint32_t side = WorldSide(kDesign.size, kNoise.steps);
    const std::vector<float> world = BuildWorldRegion(kDesign, kNoise, {{0, side}, {0, side}});
    // The inclusive bounds reach the repeated far edge: r = 8 reads world row 128 and is clamped
    // to design row 7.
    for (uint32_t r = 0; r <= kDesign.size; r++)
        for (uint32_t c = 0; c <= kDesign.size; c++)
            EXPECT_EQ(
                world[size_t(r * 16) * side + c * 16],
                kDesign.samples[std::min(r, kDesign.size - 1) * kDesign.size + std::min(c, kDesign.size - 1)])
                << r << ", " << c;
}

// Without noise every new sample is the average of the neighbours it has: a 2 x 2 design (with its
// repeated row and column [[0 1 1] [2 3 3] [2 3 3]]) subdivided once.
TEST(WorldSubdivision, NewSamplesAverageTheirKnownNeighbours) {
    const WorldDesign design{{0, 1, 2, 3}, 2};
    const WorldNoise flat{1, 1, {1.0f, 0.0f, false}};
    const std::vector<float> world = BuildWorldRegion(design, flat, {{0, 5}, {0, 5}});
    struct Expected {
        uint32_t r, c;
        double value;
    };
    // Cell centres come first because the edge samples average them: d11 = 6 / 4 = 1.5, so sample
    // (0, 1) is (1.5 + 0 + 1) / 3, about 0.833.
    const double d11 = (0 + 2 + 1 + 3) / 4.0, d13 = (1 + 3 + 1 + 3) / 4.0, d31 = (2 + 2 + 3 + 3) / 4.0;
    for (const Expected& e : {Expected{1, 1, d11}, Expected{1, 3, d13}, Expected{3, 1, d31},
                              Expected{0, 1, (d11 + 0 + 1) / 3.0},       // top row: down, left, right
                              Expected{1, 0, (0 + 2 + d11) / 3.0},       // left column: up, down, right
                              Expected{2, 1, (d11 + d31 + 2 + 3) / 4.0}, // inside: all four
                              Expected{4, 3, (3.0 + 3 + 3) / 3.0}})      // bottom row: up, left, right
        EXPECT_FLOAT_EQ(world[e.r * 5 + e.c], static_cast<float>(e.value)) << e.r << ", " << e.c;
}

// In turn: one row past the 129 that exist, an empty row range, and 3 samples where size 2 needs
// 4. The last region is valid, so only the design can cause the throw.
TEST(WorldSubdivision, RegionsOutsideTheWorldAreRefused) {
    EXPECT_THROW(BuildWorldRegion(kDesign, kNoise, {{0, 130}, {0, 10}}), std::invalid_argument);
    EXPECT_THROW(BuildWorldRegion(kDesign, kNoise, {{5, 5}, {0, 10}}), std::invalid_argument);
    EXPECT_THROW(BuildWorldRegion({{0, 1, 2}, 2}, kNoise, {{0, 1}, {0, 1}}), std::invalid_argument);
}

// The deviates are standard normal and depend on every part of the key.
TEST(PositionKeyedNoise, DeviatesAreStandardNormalAndKeyedByEveryCoordinate) {
    double sum = 0, squares = 0;
    int beyondTwo = 0;
    const int n = 200000;
    for (int i = 0; i < n; i++) {
        const double g = PositionKeyedDeviate(7, 3, uint32_t(i / 400), uint32_t(i % 400));
        sum += g, squares += g * g, beyondTwo += std::abs(g) > 2.0;
    }
    // With 200000 independent draws the standard error of the mean is about 0.0022, so the
    // tolerance of 0.01 spans over four of them.
    EXPECT_NEAR(sum / n, 0.0, 0.01);
    EXPECT_NEAR(squares / n, 1.0, 0.02);
    EXPECT_NEAR(double(beyondTwo) / n, 0.0455, 0.003);
    const float g = PositionKeyedDeviate(7, 3, 11, 12);
    EXPECT_EQ(PositionKeyedDeviate(7, 3, 11, 12), g);
    // Each variant raises one argument by one, except the last, which swaps the two coordinates to
    // catch a key that treats them alike.
    for (const float other : {PositionKeyedDeviate(8, 3, 11, 12), PositionKeyedDeviate(7, 4, 11, 12),
                              PositionKeyedDeviate(7, 3, 12, 12), PositionKeyedDeviate(7, 3, 11, 13),
                              PositionKeyedDeviate(7, 3, 12, 11)})
        EXPECT_NE(other, g);
}

} // namespace
