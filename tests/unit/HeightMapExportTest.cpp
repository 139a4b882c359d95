/*
 * Exports height maps as 16-bit PNG, raw R16 and float TIFF, then reads the files back. The file
 * formats are checked with libspng, libtiff or the plain bytes, and the PNG and TIFF are also
 * opened as source pictures to see that the map survives the round trip. PNG and R16 spread the
 * map's own range over 65536 steps, so real heights need that range as well, which the PNG carries
 * in a text chunk. TIFF keeps the floats themselves.
 */
#include "terrain/HeightMapExport.h"
#include "terrain/SourcePicture.h"
#include "terrain/Subdivision.h"
#include "terrain/TerrainExport.h"

#include "support/ExportFixtures.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <spng.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// A file that cannot be opened gives an empty vector, which the callers' comparisons then report.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The PNG's header and its text chunks, read with libspng.
struct PngContents {
    spng_ihdr header{};
    std::vector<std::pair<std::string, std::string>> texts;
};

PngContents ReadPng(const std::string& path) {
    // libspng reads from this buffer without copying it, so it is declared before the context and
    // outlives it.
    const std::vector<uint8_t> bytes = FileBytes(path);
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> context(spng_ctx_new(0), spng_ctx_free);
    PngContents contents;
    EXPECT_EQ(spng_set_png_buffer(context.get(), bytes.data(), bytes.size()), 0);
    EXPECT_EQ(spng_get_ihdr(context.get(), &contents.header), 0);
    size_t length = 0;
    EXPECT_EQ(spng_decoded_image_size(context.get(), SPNG_FMT_PNG, &length), 0);
    std::vector<uint8_t> image(length);
    // The pixels are dropped; decoding them shows that the image data is complete and readable.
    EXPECT_EQ(spng_decode_image(context.get(), image.data(), image.size(), SPNG_FMT_PNG, 0), 0);
    uint32_t count = 0;
    // The first call only gets the number of chunks and the second fills the array. A file without
    // text gives an error here, which leaves texts empty for RangeFromText to report.
    if (spng_get_text(context.get(), nullptr, &count) == 0) {
        std::vector<spng_text> texts(count);
        spng_get_text(context.get(), texts.data(), &count);
        for (const spng_text& text : texts) {
            contents.texts.emplace_back(text.keyword, std::string(text.text, text.length));
        }
    }
    return contents;
}

HeightRange RangeFromText(const PngContents& png) {
    for (const auto& [keyword, text] : png.texts) {
        HeightRange range;
        // Both numbers have to parse; a chunk with only one is passed over and the search goes on.
        if (keyword == kHeightRangeKeyword &&
            std::sscanf(text.c_str(), "%f %f", &range.min, &range.max) == 2) {
            return range;
        }
    }
    ADD_FAILURE() << "no " << kHeightRangeKeyword << " text chunk";
    return {};
}

// The exported picture opened as a source picture and built at 0 steps, as the viewer would.
std::vector<float> OpenedAtZeroSteps(const std::string& path, uint16_t expectedSize) {
    // A failed load returns no samples, so the size assertion in the calling test stops it before
    // it compares heights.
    SourcePictureLoad load = LoadSourcePicture(path);
    EXPECT_TRUE(load.picture) << load.error;
    if (!load.picture) {
        return {};
    }
    EXPECT_EQ(load.picture->size, expectedSize);
    int32_t seed = -1;
    return SubdivideHeightMap(load.picture->samples, load.picture->size, 0, 1.0f, 0.5f, &seed).samples;
}

class HeightMapExport : public testing::Test {
  protected:
    TemporaryFolder folder;
    ExportFixture map = NoisyHeightMap();
};

// The other tests rely on this: with a map inside 0 to 1, an exporter that clipped heights would
// go unnoticed.
TEST_F(HeightMapExport, FixtureLeavesTheUnitRange) {
    const HeightRange range = HeightRangeOf(map.view());
    EXPECT_LT(range.min, 0.0f);
    EXPECT_GT(range.max, 1.0f);
}

TEST_F(HeightMapExport, PngOpensAsAPictureWithTheSameMapWithinOneStepOfItsRange) {
    const std::string path = folder.file("map.png");
    ExportHeightMap(path, map.view());

    const PngContents png = ReadPng(path);
    EXPECT_EQ(png.header.bit_depth, 16);
    EXPECT_EQ(png.header.color_type, SPNG_COLOR_TYPE_GRAYSCALE);
    const HeightRange range = RangeFromText(png);
    const HeightRange expected = HeightRangeOf(map.view());
    // Exact equality requires the text to hold enough digits to restore each float.
    EXPECT_EQ(range.min, expected.min);
    EXPECT_EQ(range.max, expected.max);

    const std::vector<float> opened = OpenedAtZeroSteps(path, map.size);
    ASSERT_EQ(opened.size(), map.samples.size());
    const double span = double(range.max) - range.min;
    for (size_t i = 0; i < opened.size(); ++i) {
        // Undoes the scaling: 0 is the lowest height and 1 the highest. For a range of -0.5 to
        // 1.5, a sample of 0.25 means a height of 0.
        const double height = range.min + double(opened[i]) * span;
        // Rounding to the nearest step costs at most half a step; the other half leaves room for
        // float error.
        ASSERT_LE(std::abs(height - map.samples[i]), span / 65535.0) << "sample " << i;
    }
    // The lowest and highest samples must land on the first and last step, so that the full 16
    // bits are used.
    EXPECT_EQ(*std::min_element(opened.begin(), opened.end()), 0.0f);
    EXPECT_EQ(*std::max_element(opened.begin(), opened.end()), 1.0f);
}

TEST_F(HeightMapExport, R16HoldsTheRoundedStepsLittleEndianRowByRow) {
    // 2 x 2: lowest, highest, then the half and quarter points of the range 0 ... 1.
    const std::vector<float> samples{0.0f, 1.0f, 0.5f, 0.25f};
    // The capital R here and the small one further down check that the extension's case does not
    // matter.
    const std::string path = folder.file("small.R16");
    ExportHeightMap(path, {samples, 2});
    // 0.5 x 65535 = 32767.5 rounds up to 0x8000, and 0.25 x 65535 = 16383.75 to 0x4000. The low
    // byte comes first, so they are stored as 00 80 and 00 40.
    const std::vector<uint8_t> expected{0x00, 0x00, 0xff, 0xff, 0x00, 0x80, 0x00, 0x40};
    EXPECT_EQ(FileBytes(path), expected);

    const std::string large = folder.file("map.r16");
    ExportHeightMap(large, map.view());
    const std::vector<uint8_t> bytes = FileBytes(large);
    const std::vector<uint16_t> steps = QuantisedHeights(map.view(), HeightRangeOf(map.view()));
    ASSERT_EQ(bytes.size(), 2 * map.samples.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        ASSERT_EQ(bytes[2 * i] | (bytes[2 * i + 1] << 8), steps[i]) << "sample " << i;
    }
}

TEST_F(HeightMapExport, FloatTiffKeepsEverySampleExactlyAndOpensAsTheSameMap) {
    for (const char* name : {"map.tif", "map.tiff"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.file(name);
        ExportHeightMap(path, map.view());
        std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
        ASSERT_TRUE(tiff);
        uint32_t width = 0, height = 0;
        // Starting from 0 makes a tag that is absent from the file fail its comparison.
        uint16_t bits = 0, format = 0, channels = 0;
        TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
        TIFFGetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(tiff.get(), TIFFTAG_SAMPLEFORMAT, &format);
        TIFFGetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &channels);
        EXPECT_EQ(width, map.size);
        EXPECT_EQ(height, map.size);
        EXPECT_EQ(bits, 32);
        EXPECT_EQ(format, SAMPLEFORMAT_IEEEFP);
        EXPECT_EQ(channels, 1);
        std::vector<float> row(map.size);
        for (uint32_t r = 0; r < map.size; ++r) {
            ASSERT_EQ(TIFFReadScanline(tiff.get(), row.data(), r, 0), 1);
            ASSERT_EQ(0,
                      std::memcmp(row.data(), map.samples.data() + r * map.size, row.size() * sizeof(float)))
                << "row " << r;
        }
        // Opened as a picture at 0 steps, the same map comes back bit for bit.
        const std::vector<float> opened = OpenedAtZeroSteps(path, map.size);
        ASSERT_EQ(opened.size(), map.samples.size());
        // Compares bits, not values, so even a changed sign of zero would fail. It also shows that
        // opening a float TIFF neither rescales nor clips heights outside 0 to 1.
        EXPECT_EQ(0, std::memcmp(opened.data(), map.samples.data(), opened.size() * sizeof(float)));
    }
}

TEST_F(HeightMapExport, FlatMapIsAllZeroWithItsLevelAsTheRange) {
    // A flat map has a span of 0, so scaling by it would divide by zero. The samples become 0 and
    // the level survives only in the range text: 0.375 + 0 x 0 = 0.375.
    const std::vector<float> flat(16 * 16, 0.375f);
    const std::string path = folder.file("flat.png");
    ExportHeightMap(path, {flat, 16});
    const HeightRange range = RangeFromText(ReadPng(path));
    EXPECT_EQ(range.min, 0.375f);
    EXPECT_EQ(range.max, 0.375f);
    EXPECT_EQ(OpenedAtZeroSteps(path, 16), std::vector<float>(16 * 16, 0.0f));
}

} // namespace
