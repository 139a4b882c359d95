#include "image/MipmapChain.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using Texels = std::vector<uint8_t>;

// A picture whose four channels all hold the given values, so that a case reads as one plane.
Texels Grey(const std::vector<uint8_t>& values) {
    Texels rgba;
    for (const uint8_t value : values) {
        rgba.insert(rgba.end(), {value, value, value, value});
    }
    return rgba;
}

// Each level halves the sides (down, never below 1) to 1 x 1; its texels are the rounded means
// of the 2 x 2 above, a side of 1 counting its texel twice and an odd side's last texels dropped.
TEST(MipmapChain, EachLevelIsTheRoundedMeanOfTheTexelsAboveIt) {
    struct Case {
        const char* what;
        uint32_t width, height;
        std::vector<uint8_t> picture;
        std::vector<std::pair<uint32_t, uint32_t>> sides;
        std::vector<uint8_t> firstLevel;
    };
    const Case cases[] = {
        {"a 2 x 2 picture", 2, 2, {10, 20, 30, 40}, {{1, 1}}, {25}},
        {"a mean of a half rounds up", 2, 2, {0, 0, 1, 1}, {{1, 1}}, {1}},
        {"a mean of a quarter rounds down", 2, 2, {0, 0, 0, 1}, {{1, 1}}, {0}},
        {"a 4 x 2 picture", 4, 2, {0, 4, 100, 200, 8, 12, 100, 0}, {{2, 1}, {1, 1}}, {6, 100}},
        {"a column", 1, 4, {0, 100, 200, 255}, {{1, 2}, {1, 1}}, {50, 228}},
        {"an odd side drops its last texels", 3, 2, {10, 30, 255, 50, 70, 255}, {{1, 1}}, {40}},
        {"a 1 x 1 picture has no levels below", 1, 1, {7}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<MipmapLevel> chain = MipmapChain(c.width, c.height, Grey(c.picture));
        std::vector<std::pair<uint32_t, uint32_t>> sides;
        for (const MipmapLevel& level : chain) {
            sides.emplace_back(level.width, level.height);
            EXPECT_EQ(level.rgba.size(), size_t{level.width} * level.height * 4);
        }
        EXPECT_EQ(sides, c.sides);
        if (!chain.empty()) {
            EXPECT_EQ(chain.front().rgba, Grey(c.firstLevel));
        }
    }
}

// Channels are filtered apart from each other, alpha among them.
TEST(MipmapChain, ChannelsAreFilteredApart) {
    const Texels picture{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0};
    const std::vector<MipmapLevel> chain = MipmapChain(2, 2, picture);
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain.front().rgba, (Texels{64, 64, 64, 128}));
}

} // namespace
