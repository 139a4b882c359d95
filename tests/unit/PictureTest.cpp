#include "image/Picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Every byte value in every channel layout, as 8-bit and as the same values in 16 bits (v * 257 of
// 65535), which takes the conversion through float: both give the same texture bytes.
TEST(Picture, EightBitTexturesGiveTheSameBytesAsTheSameValuesInSixteenBits) {
    for (int channels = 1; channels <= 4; ++channels) {
        SCOPED_TRACE(channels);
        const uint32_t side = 16; // 256 pixels
        std::vector<uint8_t> bytes(size_t{side} * side * static_cast<size_t>(channels));
        std::vector<uint16_t> words(bytes.size());
        for (size_t i = 0; i < bytes.size(); ++i) {
            // Each channel runs through all 256 values, in a different order per channel.
            bytes[i] = static_cast<uint8_t>((i / static_cast<size_t>(channels)) * (2 * (i % channels) + 1));
            words[i] = static_cast<uint16_t>(bytes[i] * 257);
        }
        const Picture eight(side, side, channels, bytes, 255.0f);
        const Picture sixteen(side, side, channels, words, 65535.0f);
        const std::vector<uint8_t> rgba = eight.rgba8();
        EXPECT_EQ(rgba, sixteen.rgba8());
        // Grey fills the three colours, and without alpha the pixel is opaque.
        const size_t pixel = 200;
        const uint8_t first = bytes[pixel * static_cast<size_t>(channels)];
        EXPECT_EQ(rgba[4 * pixel], first);
        EXPECT_EQ(rgba[4 * pixel + 2], channels >= 3 ? bytes[pixel * channels + 2] : first);
        EXPECT_EQ(rgba[4 * pixel + 3], channels % 2 == 0 ? bytes[pixel * channels + channels - 1] : 255);
    }
}

} // namespace
