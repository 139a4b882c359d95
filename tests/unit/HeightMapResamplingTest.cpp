#include "terrain/HeightMapResampling.h"

#include "support/ExportFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

std::vector<float> Map(uint16_t side, float (*height)(uint32_t row, uint32_t column)) {
    std::vector<float> samples(size_t{side} * side);
    for (uint32_t row = 0; row < side; ++row) {
        for (uint32_t column = 0; column < side; ++column) {
            samples[size_t{row} * side + column] = height(row, column);
        }
    }
    return samples;
}

TEST(HeightMapResampling, TheMapsOwnSideIsAnExactCopy) {
    const ExportFixture map = NoisyHeightMap(8, 2);
    EXPECT_EQ(ResampleHeightMap(map.view(), map.size), map.samples);
}

// A plane stays the same plane, up or down, edges included: the corners stay on the map's corners
// and the edges are continued by reflection. Enlarging interpolates linearly and whole reduction
// ratios have symmetric taps, so both are exact; a tent of a fractional radius leans a little.
TEST(HeightMapResampling, APlaneStaysThePlane) {
    const uint16_t from = 33;
    const std::vector<float> plane = Map(from, [](uint32_t row, uint32_t column) {
        return 0.25f * static_cast<float>(row) - 0.5f * static_cast<float>(column);
    });
    const struct {
        uint16_t side;
        float tolerance; // in units of the output's sample spacing
    } cases[] = {{17, 1e-5f}, {9, 1e-5f}, {65, 1e-5f}, {100, 1e-5f}, {257, 1e-5f}, {16, 0.01f}, {24, 0.01f}};
    for (const auto& [side, tolerance] : cases) {
        const std::vector<float> resampled = ResampleHeightMap({plane, from}, side);
        const float step = static_cast<float>(from - 1) / static_cast<float>(side - 1);
        for (uint32_t row = 0; row < side; row += 3) {
            for (uint32_t column = 0; column < side; column += 5) {
                const float expected =
                    (0.25f * static_cast<float>(row) - 0.5f * static_cast<float>(column)) * step;
                ASSERT_NEAR(resampled[size_t{row} * side + column], expected, tolerance * 0.75f * step * side)
                    << "side " << side << " at " << row << ", " << column;
            }
        }
    }
}

// Halving a checkerboard averages it to grey; taking every other sample would keep one colour.
TEST(HeightMapResampling, ShrinkingDoesNotAlias) {
    const uint16_t from = 65;
    const std::vector<float> board =
        Map(from, [](uint32_t row, uint32_t column) { return static_cast<float>((row + column) % 2); });
    const std::vector<float> half = ResampleHeightMap({board, from}, 33);
    for (uint32_t row = 1; row + 1 < 33; ++row) {
        for (uint32_t column = 1; column + 1 < 33; ++column) {
            ASSERT_NEAR(half[size_t{row} * 33 + column], 0.5f, 1e-5f) << row << ", " << column;
        }
    }
}

// Enlarging interpolates between neighbours: no height outside the map's range (a cubic filter
// overshoots at a step), and the lowest and highest samples are kept where they lie on the grid.
TEST(HeightMapResampling, EnlargingStaysWithinTheMapsRange) {
    const ExportFixture map = NoisyHeightMap(8, 2);
    const auto [low, high] = std::minmax_element(map.samples.begin(), map.samples.end());
    const uint16_t side = static_cast<uint16_t>(2 * (map.size - 1) + 1);
    const std::vector<float> larger = ResampleHeightMap(map.view(), side);
    const auto [newLow, newHigh] = std::minmax_element(larger.begin(), larger.end());
    EXPECT_FLOAT_EQ(*newLow, *low);
    EXPECT_FLOAT_EQ(*newHigh, *high);
    for (uint32_t row = 0; row < map.size; ++row) {
        for (uint32_t column = 0; column < map.size; ++column) {
            ASSERT_FLOAT_EQ(larger[size_t{2 * row} * side + 2 * column],
                            map.samples[size_t{row} * map.size + column]);
        }
    }
}

} // namespace
