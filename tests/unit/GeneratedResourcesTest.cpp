// What the picture and texture tools wrote into the build tree: greyscale source pictures that use
// the height range, and terrain textures that tile without a visible seam.
#include "support/TestPlatform.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;
    // The pixels come from stb_image's allocator, so they must go back through stbi_image_free,
    // not delete.
    std::unique_ptr<stbi_us, decltype(&stbi_image_free)> pixels{nullptr, stbi_image_free};

    // Samples are stored row by row with the channels interleaved, and 65535 maps to 1.0. Widening
    // row first keeps the whole index calculation in size_t.
    float at(int row, int column, int channel) const {
        return pixels.get()[(static_cast<size_t>(row) * width + column) * channels + channel] / 65535.0f;
    }
};

// If the file cannot be read, pixels stays null, so callers must check it before they use at().
// The final 0 asks for the channels the file really has. A forced number would make the tests'
// channel checks meaningless.
Image LoadBuildResource(const std::string& name) {
    std::string path = std::string(HILLSCAPE_BUILD_RESOURCES) + "/" + name + ".png";
    Image image;
    image.pixels.reset(stbi_load_16(path.c_str(), &image.width, &image.height, &image.channels, 0));
    return image;
}

// Names the index that LineDifference holds fixed; it then runs along the other one.
enum class Line { Row, Column };

// Mean absolute difference between two rows, or two columns, over their length and all channels.
float LineDifference(const Image& image, Line line, int a, int b) {
    const int length = line == Line::Row ? image.width : image.height;
    double sum = 0.0;
    for (int k = 0; k < length; ++k) {
        for (int channel = 0; channel < image.channels; ++channel) {
            sum += line == Line::Row ? std::fabs(image.at(a, k, channel) - image.at(b, k, channel))
                                     : std::fabs(image.at(k, a, channel) - image.at(k, b, channel));
        }
    }
    // Dividing by the number of samples makes the result independent of the image's size, so one
    // tolerance suits all textures.
    return static_cast<float>(sum / (length * image.channels));
}

class SourcePictureTest : public testing::TestWithParam<const char*> {};

TEST_P(SourcePictureTest, IsSquarePowerOfTwoGreyAndSpansLowToHigh) {
    Image image = LoadBuildResource(GetParam());
    ASSERT_NE(image.pixels, nullptr) << GetParam();
    EXPECT_EQ(image.channels, 1);
    EXPECT_EQ(image.width, image.height);
    EXPECT_GE(image.width, 16);
    // A power of two has a single bit set, so clearing its lowest bit leaves 0: 16 & 15 is 0, but
    // 24 & 23 is 16.
    EXPECT_EQ(image.width & (image.width - 1), 0);
    const stbi_us* begin = image.pixels.get();
    // Width times height covers the whole picture only because it has one channel.
    auto [low, high] = std::minmax_element(begin, begin + static_cast<size_t>(image.width) * image.height);
    EXPECT_LT(*low / 65535.0f, 0.1f);
    EXPECT_GT(*high / 65535.0f, 0.6f);
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, SourcePictureTest,
                         testing::Values("Mountains", "Island", "Canyon", "Hills"));

class TerrainTextureTest : public testing::TestWithParam<const char*> {};

TEST_P(TerrainTextureTest, IsRgbAndWrapsAroundWithoutASeam) {
    Image image = LoadBuildResource(GetParam());
    ASSERT_NE(image.pixels, nullptr) << GetParam();
    EXPECT_EQ(image.channels, 3);
    EXPECT_EQ(image.width, image.height);
    EXPECT_EQ(image.width & (image.width - 1), 0);
    int last = image.width - 1;
    // Across the wrap-around the texture changes no more than between neighbours inside it.
    float inside = (LineDifference(image, Line::Column, last / 2, last / 2 + 1) +
                    LineDifference(image, Line::Row, last / 2, last / 2 + 1)) /
                   2;
    // The limit scales with the texture's own roughness: a mean inside difference of 0.03 allows
    // 0.07 at the seam. The added 0.01 keeps a nearly flat texture from failing over tiny
    // differences.
    EXPECT_LE(LineDifference(image, Line::Column, last, 0), 2.0f * inside + 0.01f);
    EXPECT_LE(LineDifference(image, Line::Row, last, 0), 2.0f * inside + 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Terrain, TerrainTextureTest,
                         testing::Values("water", "sand", "grass", "rock", "snow"));

} // namespace
