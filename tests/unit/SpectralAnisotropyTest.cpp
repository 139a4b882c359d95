#include "terrain/SpectralAnisotropy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kSide = 256;

std::vector<float> Map(const std::function<float(int, int)>& height) {
    std::vector<float> heights(size_t(kSide) * kSide);
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c)
            heights[size_t(r) * kSide + c] = height(r, c);
    return heights;
}

float Noise(int r, int c) {
    uint64_t z = (uint64_t(r) << 32 | uint32_t(c)) + 0x9e3779b97f4a7c15u;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return float((z ^ (z >> 31)) >> 40) / float(1u << 23) - 1.0f;
}

// White noise has no direction (its figure only varies by chance from bin to bin, less on larger
// maps); waves of 3 to 4 samples along an axis or a diagonal put their power in a few bins.
TEST(SpectralAnisotropy, TellsDirectedDetailFromNoise) {
    struct Case {
        std::string name;
        std::vector<float> heights;
        double low, high;
    };
    const std::vector<Case> cases = {
        {"noise", Map(Noise), 0.9, 1.15},
        {"waves along the rows",
         Map([](int r, int c) { return std::sin(2.1f * float(c)) + 0.1f * Noise(r, c); }), 5, 1e9},
        {"waves along a diagonal",
         Map([](int r, int c) { return std::sin(1.5f * float(r + c)) + 0.1f * Noise(r, c); }), 5, 1e9},
    };
    for (const Case& c : cases) {
        const double figure = SpectralAnisotropy(c.heights, kSide);
        EXPECT_GE(figure, c.low) << c.name;
        EXPECT_LE(figure, c.high) << c.name;
    }
    EXPECT_THROW(SpectralAnisotropy(std::vector<float>(16), 4), std::invalid_argument);
}

} // namespace
