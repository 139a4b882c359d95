/*
 * Encodes generated pictures as PNG, decodes them again and compares every component. The
 * parameters set size, channel count and depth; the pixels follow from the component's index, so
 * each run tests the same data. Since the decoder returns four channels whatever went in, the
 * comparison first maps each of them back to a source channel.
 */
#include "terrain/MapPng.h"
#include "image/PngCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct MapCase {
    const char* name;
    uint32_t width;
    uint32_t height;
    int channels;
    bool sixteenBit;
};

class MapPngTest : public testing::TestWithParam<MapCase> {};

// libspng, which checks every CRC and the Adler-32, reads back each component of a map cut into
// several strips, whatever its channels and depth.
TEST_P(MapPngTest, ReadsBackExactlyThroughAnotherDecoder) {
    const MapCase& test = GetParam();
    const size_t count = size_t{test.width} * test.height * static_cast<size_t>(test.channels);
    // Scrambles the index into repeatable noise: component 1 gives 2654435761 >> 7 = 20737779,
    // which is 28403 once cut to 16 bits.
    const auto value = [&](size_t i) { return static_cast<uint32_t>((i * 2654435761u) >> 7); };
    Picture::Components components;
    if (test.sixteenBit) {
        std::vector<uint16_t> wide(count);
        for (size_t i = 0; i < count; ++i) {
            wide[i] = static_cast<uint16_t>(value(i));
        }
        components = std::move(wide);
    } else {
        std::vector<uint8_t> narrow(count);
        for (size_t i = 0; i < count; ++i) {
            // About one component in seven is noise; the rest hold one value for 3000 components.
            // The largest case has 768000 components, so i / 3000 ends at 255 and still fits a
            // byte.
            narrow[i] = static_cast<uint8_t>(value(i) % 7 == 0 ? value(i) : i / 3000); // runs and noise
        }
        components = std::move(narrow);
    }
    const Picture picture(test.width, test.height, test.channels, components,
                          test.sixteenBit ? 65535.0f : 255.0f);
    const size_t rowBytes =
        size_t{test.width} * static_cast<size_t>(test.channels) * (test.sixteenBit ? 2 : 1);
    // Guards the test itself: if kStripBytes grew until a case no longer filled more than two
    // strips, this would fail instead of quietly testing less. For rgb16 a row is 300 * 3 * 2 =
    // 1800 bytes.
    ASSERT_GT(test.height, 2 * kStripBytes / rowBytes) << "the case must span several strips";

    const std::vector<uint8_t> png = EncodeMapPng(picture);
    const PictureDecode decoded = DecodePng(png, 1u << 14);
    ASSERT_TRUE(decoded.picture) << decoded.reason;
    const Picture& back = *decoded.picture;
    ASSERT_EQ(back.width(), test.width);
    ASSERT_EQ(back.height(), test.height);
    // The decoder gives RGBA: grey lands in every colour channel, a missing alpha is opaque.
    const int colourStep = test.channels >= 3 ? 1 : 0;
    // Alpha is the second component of grey with alpha and the fourth of RGBA; for one or three
    // channels the index is not used.
    const int alpha = test.channels == 2 ? 1 : 3;
    const bool hasAlpha = test.channels == 2 || test.channels == 4;
    // Counted, not checked one by one, so a broken picture gives one failure: grey8 alone makes
    // 256 * 3000 * 4 = 3072000 comparisons.
    size_t mismatches = 0;
    for (size_t pixel = 0; pixel < picture.pixelCount(); ++pixel) {
        for (int c = 0; c < 4; ++c) {
            const float expected = c < 3 ? picture.component(pixel, c * colourStep)
                                         : (hasAlpha ? picture.component(pixel, alpha) : 1.0f);
            mismatches += back.component(pixel, c) != expected ? 1 : 0;
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, MapPngTest,
                         testing::Values(MapCase{"grey8", 256, 3000, 1, false},
                                         MapCase{"greyAlpha8", 200, 1500, 2, false},
                                         MapCase{"rgb16", 300, 700, 3, true},
                                         MapCase{"rgba8", 129, 1200, 4, false}),
                         [](const testing::TestParamInfo<MapCase>& test) { return test.param.name; });

} // namespace
