#include "terrain/Drainage.h"
#include "terrain/Erosion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kSide = 65;

struct Fixture {
    std::string name;
    std::vector<float> heights;
};

// Repeatable noise in [-1, 1] from the cell's place.
float Noise(int r, int c) {
    uint64_t z = (uint64_t(r) << 32 | uint32_t(c)) + 0x9e3779b97f4a7c15u;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return float((z ^ (z >> 31)) >> 40) / float(1u << 23) - 1.0f;
}

std::vector<float> Map(const std::function<float(int, int)>& height) {
    std::vector<float> heights(size_t(kSide) * kSide);
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c)
            heights[size_t(r) * kSide + c] = height(r, c);
    return heights;
}

// A cone with its tip on the middle cell, a plane tilted towards one corner with noise on it, and
// the same plane with a pit in it that water has to fill before it drains on.
std::vector<Fixture> Fixtures() {
    const float middle = (kSide - 1) / 2.0f;
    const auto plane = [](int r, int c) { return 0.2f + 0.004f * float(r + 2 * c) + 0.01f * Noise(r, c); };
    return {
        {"cone",
         Map([&](int r, int c) { return 1.0f - 0.6f * std::hypot(r - middle, c - middle) / middle; })},
        {"tilted plane", Map(plane)},
        {"plane with a pit", Map([&](int r, int c) {
             return plane(r, c) - 0.3f * std::max(0.0f, 1.0f - std::hypot(r - 30.0f, c - 40.0f) / 8.0f);
         })},
    };
}

ErosionSettings DrainageOnly() {
    ErosionSettings settings;
    settings.drainage = true;
    settings.waterLevel = -1; // no sea: the water leaves through the edges
    settings.steps = 30;
    return settings;
}

// The receiver that takes most of a cell's water.
size_t MainReceiver(const Drainage& drainage, size_t cell) {
    size_t main = cell;
    float largest = 0;
    drainage.forReceivers(cell, [&](size_t to, float share) {
        if (share > largest)
            largest = share, main = to;
    });
    return main;
}

// After some steps of cutting, the water of every cell goes somewhere in whole shares, and the
// path of its main receivers ends at the map's edge. Along every path the water grows: each
// receiver drains at least itself and the share of the cell's accumulation sent to it. (Where the
// water spreads over several receivers, on a slope or across a lake, the main one may drain less
// than the cell it comes from.)
TEST(Drainage, EveryPathRunsDownToAnEdgeWithGrowingAccumulation) {
    for (const Fixture& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.name);
        std::vector<float> heights = fixture.heights;
        Drainage drainage(kSide, DrainageOnly());
        for (int step = 0; step < DrainageOnly().steps; ++step)
            drainage.step(heights);
        const std::vector<float>& area = drainage.accumulation();
        for (size_t i = 0; i < heights.size(); ++i) {
            const int r = int(i / kSide), c = int(i % kSide);
            const bool edge = r == 0 || c == 0 || r == kSide - 1 || c == kSide - 1;
            ASSERT_EQ(drainage.isOutlet(i), edge) << i;
            float shares = 0;
            drainage.forReceivers(i, [&](size_t to, float share) {
                shares += share;
                EXPECT_GE(area[to], 1 + share * area[i] * (1 - 1e-5f)) << i << " -> " << to;
            });
            ASSERT_NEAR(shares, edge ? 0.0f : 1.0f, 1e-5f) << i;
            size_t at = i;
            for (size_t hops = 0; !drainage.isOutlet(at); ++hops) {
                ASSERT_LT(hops, heights.size()) << "a loop from " << i;
                at = MainReceiver(drainage, at);
            }
        }
    }
}

// The pit's cells send their water on (it fills with sediment rather than holding the water), and
// the drainage has cut the plane where most water gathered.
TEST(Drainage, WaterLeavesThePitAndRiversCut) {
    const std::vector<Fixture> fixtures = Fixtures();
    std::vector<float> heights = fixtures[2].heights;
    Drainage drainage(kSide, DrainageOnly());
    for (int step = 0; step < DrainageOnly().steps; ++step)
        drainage.step(heights);
    double laid = 0, raised = 0;
    for (int r = 22; r <= 38; ++r)
        for (int c = 32; c <= 48; ++c) {
            const size_t i = size_t(r) * kSide + c;
            laid += drainage.deposition()[i];
            raised += heights[i] - fixtures[2].heights[i];
        }
    EXPECT_GT(laid, 0.0);
    EXPECT_GT(raised, 0.0);
    const auto most = std::max_element(drainage.wear().begin(), drainage.wear().end());
    EXPECT_GT(*most, 0.0f);
    std::vector<float> sorted = drainage.accumulation();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_GT(sorted[sorted.size() * 99 / 100], 10 * sorted[sorted.size() / 2]) << "no heavy tail of rivers";
}

// The grid's eight symmetries: the drainage of a turned or mirrored map is the drainage of the map,
// turned or mirrored alike (to rounding: sums over neighbours come in another order).
TEST(Drainage, SameUnderTheGridsTurnsAndMirrors) {
    const int last = kSide - 1;
    const std::vector<std::function<size_t(int, int)>> symmetries = {
        [&](int r, int c) { return size_t(c) * kSide + r; },
        [&](int r, int c) { return size_t(r) * kSide + (last - c); },
        [&](int r, int c) { return size_t(last - r) * kSide + c; },
        [&](int r, int c) { return size_t(c) * kSide + (last - r); },
        [&](int r, int c) { return size_t(last - r) * kSide + (last - c); },
        [&](int r, int c) { return size_t(last - c) * kSide + r; },
        [&](int r, int c) { return size_t(last - c) * kSide + (last - r); },
    };
    const auto run = [](std::vector<float> heights) {
        Drainage drainage(kSide, DrainageOnly());
        for (int step = 0; step < DrainageOnly().steps; ++step)
            drainage.step(heights);
        return std::pair{heights, drainage.accumulation()};
    };
    for (const Fixture& fixture : Fixtures()) {
        const auto [heights, area] = run(fixture.heights);
        const float largest = *std::max_element(area.begin(), area.end());
        for (size_t s = 0; s < symmetries.size(); ++s) {
            SCOPED_TRACE(fixture.name + ", symmetry " + std::to_string(s));
            std::vector<float> turned(heights.size());
            for (int r = 0; r < kSide; ++r)
                for (int c = 0; c < kSide; ++c)
                    turned[symmetries[s](r, c)] = fixture.heights[size_t(r) * kSide + c];
            const auto [turnedHeights, turnedArea] = run(turned);
            for (int r = 0; r < kSide; ++r)
                for (int c = 0; c < kSide; ++c) {
                    const size_t i = size_t(r) * kSide + c, j = symmetries[s](r, c);
                    ASSERT_NEAR(turnedHeights[j], heights[i], 1e-4f) << r << "," << c;
                    ASSERT_NEAR(turnedArea[j], area[i], 1e-4f * largest) << r << "," << c;
                }
        }
    }
}

// The drainage alone and with the other parts: bit for bit the same map and masks on one, two and
// all threads.
TEST(Drainage, SameMapOnAnyThreadCount) {
    const std::vector<Fixture> fixtures = Fixtures();
    for (int parts = 0; parts < 4; ++parts) {
        ErosionSettings settings = DrainageOnly();
        settings.hydraulic = parts & 1, settings.thermal = parts & 2;
        settings.waterLevel = 0.3f;
        SCOPED_TRACE(parts);
        const auto reference = ErodeHeightMap(fixtures[1].heights, kSide, settings, 1);
        ASSERT_TRUE(reference);
        for (int threads : {2, 0}) {
            const auto eroded = ErodeHeightMap(fixtures[1].heights, kSide, settings, threads);
            ASSERT_TRUE(eroded);
            for (const auto& [a, b] : {std::pair{&eroded->heights, &reference->heights},
                                       std::pair{&eroded->flow, &reference->flow},
                                       std::pair{&eroded->deposition, &reference->deposition},
                                       std::pair{&eroded->channels, &reference->channels},
                                       std::pair{&eroded->wear, &reference->wear}}) {
                ASSERT_EQ(a->size(), b->size());
                EXPECT_EQ(std::memcmp(a->data(), b->data(), a->size() * sizeof(float)), 0) << threads;
            }
        }
    }
}

// The sea: cells at or below the water level take the water like the edges do, and are not cut.
TEST(Drainage, TheSeaTakesTheWater) {
    std::vector<float> heights = Fixtures()[1].heights;
    ErosionSettings settings = DrainageOnly();
    settings.waterLevel = 0.35f;
    const std::vector<float> before = heights;
    Drainage drainage(kSide, settings);
    drainage.step(heights);
    size_t sea = 0;
    for (size_t i = 0; i < heights.size(); ++i)
        if (before[i] <= settings.waterLevel) {
            ++sea;
            EXPECT_TRUE(drainage.isOutlet(i)) << i;
            EXPECT_EQ(heights[i], before[i]) << i;
        }
    EXPECT_GT(sea, heights.size() / 20);
}

} // namespace
