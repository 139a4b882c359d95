/*
 * Builds small picture files in memory, hands them to the loader and checks what comes back: size
 * and samples, or the message and cause of a refusal. The fixture's load() puts the same bytes
 * through the file loader and the memory loader, compares the two results and returns the file's,
 * so a test that uses it covers both ways in. Expected samples are mostly compared exactly, which
 * is why the helpers repeat the loader's float arithmetic. The slider tests need no picture: they
 * check which subdivision steps a source of a given side may take.
 */
#include "terrain/SourcePicture.h"
#include "support/BadFiles.h"
#include "support/TestPlatform.h"
#include "terrain/SubdivisionRange.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The tests compare these messages whole, so a change of wording in the loader has to be made here
// too.
const std::string kNotAnImage = "The file selected doesn't seem to be a valid image file. Please try again.";
const std::string kNotSquare = "The image selected isn't square. Please try again.";
const std::string kTooBig = "The image selected is too big (max. 1024x1024). Please try again.";
const std::string kNotPowerOfTwo =
    "The image selected doesn't have power-of-two dimensions (at 72 DPI!!). Please try again.";

// The pixels are packed rows, top row first, so the stride is width * channels bytes: 8 for a 2 x
// 2 picture with 4 channels. The vector must hold height such rows, since the writer gets a bare
// pointer and no length.
std::string Png(int width, int height, int channels, const std::vector<unsigned char>& pixels) {
    std::string bytes;
    // The writer takes a plain function pointer, so the lambda can't capture the string and gets
    // it through the context argument.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
        },
        &bytes, width, height, channels, pixels.data(), width * channels);
    return bytes;
}

// The grey level itself doesn't matter to the tests that use this; they look at the dimensions.
std::string GreyPng(int width, int height) {
    return Png(width, height, 1, std::vector<unsigned char>(size_t(width) * height, 100));
}

// Shifts of 24, 16, 8 and 0 put the highest byte first, and the cast keeps the low 8 bits of each:
// 1024 becomes 00 00 04 00.
void AppendBigEndian32(std::string& bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<char>(value >> shift));
}

// A PNG chunk is length, type, data and checksum. The length counts the data alone, but the
// checksum covers the type as well, so the two are joined before crc32 runs. An empty chunk such
// as IEND still gets its length of 0 and its checksum.
void AppendChunk(std::string& png, const char* type, const std::string& data) {
    AppendBigEndian32(png, static_cast<uint32_t>(data.size()));
    const std::string typeAndData = type + data;
    png += typeAndData;
    AppendBigEndian32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()),
                                                       static_cast<uInt>(typeAndData.size()))));
}

std::string PngHeader(uint32_t width, uint32_t height, char bitDepth) {
    std::string header;
    AppendBigEndian32(header, width);
    AppendBigEndian32(header, height);
    // The braces build the string from single characters, so the zero bytes stay in it; they
    // complete the 13 bytes a header chunk must have, after 4 for the width and 4 for the height.
    header += std::string{bitDepth, 0, 0, 0, 0}; // grey, deflate, no filter, not interlaced
    std::string png("\x89PNG\r\n\x1a\n", 8);
    AppendChunk(png, "IHDR", header);
    return png;
}

// Signature and header chunk of an 8-bit grey PNG, and no picture data at all.
std::string PngHeaderOnly(uint32_t width, uint32_t height) {
    return PngHeader(width, height, 8);
}

// A 16-bit grey PNG whose picture data is one stored (uncompressed) deflate block.
std::string Png16(int size, const std::vector<uint16_t>& levels) {
    // Each row is a filter byte and two bytes per sample, high byte first, as PNG stores them. A
    // side of 32 gives 32 * (1 + 64) = 2080 bytes.
    std::string rows;
    for (int r = 0; r < size; r++) {
        rows.push_back(0); // no filter
        for (int c = 0; c < size; c++) {
            rows.push_back(static_cast<char>(levels[r * size + c] >> 8));
            rows.push_back(static_cast<char>(levels[r * size + c] & 0xff));
        }
    }
    // Adler-32 of the uncompressed rows, which ends a zlib stream. The loop reads the bytes as
    // unsigned, since a negative char would spoil both sums.
    uint32_t a = 1, b = 0;
    for (unsigned char byte : rows) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block gives its length in 16 bits, so the rows may take at most 65535 bytes. That
    // limits size to 180, which needs 64980; 181 would need 65703 and the length would wrap.
    const auto length = static_cast<uint16_t>(rows.size());
    // Two bytes of zlib header, the byte that marks a last, stored block, then the length and its
    // complement, both low byte first. For 2080, which is 0x0820, these are 20 08 and DF F7.
    std::string zlib{0x78,
                     0x01,
                     0x01,
                     char(length & 0xff),
                     char(length >> 8),
                     char(~length & 0xff),
                     char((~length >> 8) & 0xff)};
    zlib += rows;
    // The checksum is big-endian, unlike the block length before it, with b in the upper half.
    AppendBigEndian32(zlib, b << 16 | a);
    std::string png = PngHeader(size, size, 16);
    AppendChunk(png, "IDAT", zlib);
    AppendChunk(png, "IEND", "");
    return png;
}

// A 16-bit grey PNM ("P5", maximum 65535, big-endian samples).
std::string Pgm16(int size, const std::vector<uint16_t>& levels) {
    std::string bytes = "P5\n" + std::to_string(size) + " " + std::to_string(size) + "\n65535\n";
    for (uint16_t level : levels) {
        bytes.push_back(static_cast<char>(level >> 8));
        bytes.push_back(static_cast<char>(level & 0xff));
    }
    return bytes;
}

// The process number in the folder's name keeps test programs that run side by side out of each
// other's files. SetUp only forms the path, so a test may end without the folder existing;
// remove_all takes that as nothing to do.
class SourcePictureTest : public testing::Test {
  protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("source-picture-" + std::to_string(getpid()));
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Loads the bytes from a file and from memory; both must agree.
    SourcePictureLoad load(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = folder / name;
        WriteFile(path, bytes);
        SourcePictureLoad fromFile = LoadSourcePicture(path.string());
        const SourcePictureLoad fromMemory =
            LoadSourcePictureFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        // These are EXPECT checks because an ASSERT can't be used in a function that returns a
        // value. The test therefore goes on after a mismatch, and the samples are compared only
        // when both pictures exist.
        EXPECT_EQ(fromFile.error, fromMemory.error);
        EXPECT_EQ(fromFile.picture.has_value(), fromMemory.picture.has_value());
        if (fromFile.picture && fromMemory.picture) {
            EXPECT_EQ(fromFile.picture->samples, fromMemory.picture->samples);
        }
        return fromFile;
    }

    std::filesystem::path folder;
};

// One file and what the loader must say of it. The size is read only for an accepted picture, so
// refused rows leave it 0.
struct Case {
    const char* name;
    std::string bytes;
    std::string error; // empty: accepted
    int size;
};

TEST_F(SourcePictureTest, TestsValidityThenSquarenessThenSizeThenPowerOfTwo) {
    // Rows that break two rules fix the order of the tests. The 2048 x 1024 picture is both too
    // wide and not square, and must be called not square. The 16 x 32 header has no picture data,
    // yet its shape is reported, not the missing data; the 1024 x 1024 header passes the tests of
    // shape and size and so fails as an invalid image.
    const Case cases[] = {
        {"text.png", "this is text, not a picture", kNotAnImage, 0},
        {"empty.png", "", kNotAnImage, 0},
        {"truncated.png", PngHeaderOnly(1024, 1024), kNotAnImage, 0},
        {"wide.png", GreyPng(2048, 1024), kNotSquare, 0},
        {"tall.png", PngHeaderOnly(16, 32), kNotSquare, 0},
        // Refused from the header alone: there is nothing to decode.
        {"huge.png", PngHeaderOnly(2048, 2048), kTooBig, 0},
        {"odd.png", GreyPng(1000, 1000), kNotPowerOfTwo, 0},
        {"three.png", GreyPng(3, 3), kNotPowerOfTwo, 0},
        {"largest.png", GreyPng(1024, 1024), "", 1024},
        {"single.png", GreyPng(1, 1), "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SourcePictureLoad result = load(c.name, c.bytes);
        EXPECT_EQ(result.error, c.error);
        // Stops the test on a wrong verdict, accepted or refused.
        ASSERT_EQ(result.picture.has_value(), c.error.empty());
        if (result.picture) {
            EXPECT_EQ(result.picture->size, c.size);
            EXPECT_EQ(result.picture->samples.size(), size_t(c.size) * c.size);
        }
    }
}

// Nothing creates the file or its folder here; a path that can't be read gives the same message as
// a file that isn't a picture.
TEST_F(SourcePictureTest, AMissingFileIsNotAValidImage) {
    const SourcePictureLoad result = LoadSourcePicture((folder / "absent.png").string());
    EXPECT_FALSE(result.picture);
    EXPECT_EQ(result.error, kNotAnImage);
}

TEST_F(SourcePictureTest, WeighsTheColourComponentsAndIgnoresAlpha) {
    // Top row red, green; bottom row blue, then red that is fully transparent.
    const std::vector<unsigned char> rgba{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 0};
    // The last pixel has alpha 0 but must weigh 0.299 like the opaque red one; a loader that
    // multiplied by alpha would give 0.
    const SourcePictureLoad result = load("colours.png", Png(2, 2, 4, rgba));
    ASSERT_TRUE(result.picture);
    EXPECT_EQ(result.picture->samples, (std::vector<float>{0.299f, 0.587f, 0.114f, 0.299f}));
}

TEST_F(SourcePictureTest, RowZeroIsTheTopRowAndColumnZeroTheLeftColumn) {
    // The levels 8, 24 and so on to 248 all differ, so a picture that is flipped, mirrored or
    // transposed fails at some sample.
    std::vector<unsigned char> levels(16);
    for (size_t i = 0; i < levels.size(); i++)
        levels[i] = static_cast<unsigned char>(16 * i + 8);
    const SourcePictureLoad result = load("ramp.png", Png(4, 4, 1, levels));
    ASSERT_TRUE(result.picture);
    ASSERT_EQ(result.picture->samples.size(), levels.size());
    for (size_t i = 0; i < levels.size(); i++)
        EXPECT_NEAR(result.picture->samples[i], levels[i] / 255.0, 1e-6) << "sample " << i;
}

TEST_F(SourcePictureTest, SixteenBitPicturesKeepTheirPrecision) {
    // The 1024 levels run from 17 to 64 * 1023 + 17 = 65489, so they fit 16 bits without wrapping
    // and no two are equal.
    std::vector<uint16_t> levels(32 * 32);
    for (size_t i = 0; i < levels.size(); i++)
        levels[i] = static_cast<uint16_t>(64 * i + 17);
    for (const auto& [name, bytes] :
         {std::pair{"ramp16.png", Png16(32, levels)}, {"ramp16.pgm", Pgm16(32, levels)}}) {
        SCOPED_TRACE(name);
        const SourcePictureLoad result = load(name, bytes);
        ASSERT_TRUE(result.picture) << result.error;
        ASSERT_EQ(result.picture->size, 32);
        const std::vector<float>& samples = result.picture->samples;
        for (size_t i = 0; i < levels.size(); i++)
            ASSERT_NEAR(samples[i], levels[i] / 65535.0, 1e-6) << "sample " << i;
        // A decoder that went through 8 bits could give at most 256 different samples. The
        // tolerance above is tight too: one 16-bit level is about 1.5e-5, fifteen times as much.
        EXPECT_GT(std::set<float>(samples.begin(), samples.end()).size(), 256u);
    }
}

// Copies by iterators, so zero bytes inside the file don't end the string.
std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Grey levels of a 2 x 2 picture over maximum, top row first, as their samples.
std::vector<float> Levels(std::vector<double> levels, float maximum) {
    std::vector<float> samples;
    for (double level : levels) {
        // The results are compared exactly, so the division is done in float and the weighted sum
        // is grouped as (red + green) + blue; another grouping could differ in the last bit.
        const float grey = static_cast<float>(level) / maximum;
        samples.push_back((grey * 0.299f + grey * 0.587f) + grey * 0.114f);
    }
    return samples;
}

struct FormatCase {
    const char* name;
    std::string bytes;
    std::vector<float> samples;
};

// Each file is read by the decoder its first bytes name, whatever its name says.
TEST_F(SourcePictureTest, EveryFormatGivesItsSamplesTopRowFirst) {
    // Red, green, blue and white, top row first. Both BMP rows below are built from these pixels
    // and must give the same samples, whichever way the file stores its rows.
    const std::vector<uint8_t> rgb{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    const std::vector<float> rgbSamples{0.299f, 0.587f, 0.114f, (0.299f + 0.587f) + 0.114f};
    const FormatCase cases[] = {
        {"tiff-named.png", Text(Tiff(2, 2, 1, 8, {0, 85, 170, 255})), Levels({0, 85, 170, 255}, 255.0f)},
        {"grey16.tif", Text(Tiff(2, 2, 1, 16, {0, 1, 40000, 65535})), Levels({0, 1, 40000, 65535}, 65535.0f)},
        {"rgb8.tif", Text(Tiff(2, 2, 3, 8, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255})), rgbSamples},
        // Float samples are used as they are, outside [0, 1] too.
        {"float.tif", Text(Tiff(2, 2, 1, 32, {-0.5, 0.25, 1.75, 3.0})),
         Levels({-0.5, 0.25, 1.75, 3.0}, 1.0f)},
        {"bottom-up.bmp", Text(Bmp24(2, 2, rgb, false)), rgbSamples},
        {"top-down.bmp", Text(Bmp24(2, 2, rgb, true)), rgbSamples},
        // A PGM's levels are scaled by its maximum value, whatever it is.
        {"max15.pgm", Text(Pgm(2, 15, {0, 5, 10, 15})), Levels({0, 5, 10, 15}, 15.0f)},
        {"max100.pgm", Text(Pgm(2, 100, {0, 1, 99, 100})), Levels({0, 1, 99, 100}, 100.0f)},
        {"max4095.pgm", Text(Pgm(2, 4095, {0, 1, 4094, 4095})), Levels({0, 1, 4094, 4095}, 4095.0f)},
        {"pgm-named.jpg", Text(Pgm(2, 255, {0, 1, 254, 255})), Levels({0, 1, 254, 255}, 255.0f)},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SourcePictureLoad result = load(c.name, c.bytes);
        ASSERT_TRUE(result.picture) << result.error;
        EXPECT_EQ(result.picture->size, 2);
        // Exact equality, including the float samples below 0 and above 1, which must not be
        // clamped.
        EXPECT_EQ(result.picture->samples, c.samples);
    }
}

// One sample of 16 over a maximum of 15 refuses the whole file; it isn't clamped to 15.
TEST_F(SourcePictureTest, SamplesAboveAPgmMaximumAreRefused) {
    const SourcePictureLoad result = load("above.pgm", Text(Pgm(2, 15, {0, 5, 10, 16})));
    EXPECT_FALSE(result.picture);
    EXPECT_EQ(result.error, kNotAnImage);
}

TEST(SourcePictureSlider, RangeKeepsTheHeightMapBetween16And1024) {
    struct Row {
        uint16_t size;
        SubdivisionRange range;
    };
    // Each range is lowest step, highest step and tick marks, one mark per step. A side of 8 takes
    // 1 to 7 steps, from 8 * 2 = 16 to 8 * 128 = 1024, which makes 7 marks; 1024 is already the
    // largest and has the single step 0.
    const Row rows[] = {
        {1, {4, 10, 7}}, {2, {3, 9, 7}}, {8, {1, 7, 7}}, {16, {0, 6, 7}}, {512, {0, 1, 2}}, {1024, {0, 0, 1}},
    };
    for (const Row& row : rows) {
        const SubdivisionRange range = SubdivisionRangeForSize(row.size);
        EXPECT_EQ(range.minValue, row.range.minValue) << row.size;
        EXPECT_EQ(range.maxValue, row.range.maxValue) << row.size;
        EXPECT_EQ(range.numberOfTickMarks, row.range.numberOfTickMarks) << row.size;
        EXPECT_GE(row.size << range.minValue, 16) << row.size;
        EXPECT_EQ(row.size << range.maxValue, 1024) << row.size;
    }
}

// Large maps add three doublings at the top, as 1024 * 8 = 8192, and leave the lowest step alone.
// A side of 1 goes from 10 steps to 13, and its marks from 7 to 10.
TEST(SourcePictureSlider, LargeMapsTakeTheStepsOnTo8192) {
    for (const uint16_t size : {1, 16, 256, 1024}) {
        const SubdivisionRange normal = SubdivisionRangeForSize(size);
        const SubdivisionRange large = SubdivisionRangeForSize(size, true);
        EXPECT_EQ(large.minValue, normal.minValue) << size;
        EXPECT_EQ(large.maxValue, normal.maxValue + 3) << size;
        EXPECT_EQ(large.numberOfTickMarks, normal.numberOfTickMarks + 3) << size;
        EXPECT_EQ(size << large.maxValue, 8192) << size;
    }
}

// Elevation data takes any side; a step doubles it, so the last step still fits the largest map.
TEST(SourcePictureSlider, SidesThatAreNoPowerOfTwoStopBeforeTheLargestMap) {
    struct Row {
        uint16_t size;
        bool largeMaps;
        int maxValue;
    };
    // 300 may double once, to 600, since 1200 would pass 1024; 100 with large maps doubles six
    // times, to 6400, since 12800 would pass 8192. A side of 2000 is over the limit from the start
    // and gets 0 steps, not a negative number.
    const Row rows[] = {{1000, false, 0}, {500, false, 1}, {300, false, 1}, {100, true, 6}, {2000, false, 0}};
    for (const Row& row : rows) {
        const SubdivisionRange range = SubdivisionRangeForSize(row.size, row.largeMaps);
        EXPECT_EQ(range.minValue, 0) << row.size;
        EXPECT_EQ(range.maxValue, row.maxValue) << row.size;
    }
}

// A float picture's heights may lie outside [0, 1] up to the largest height either way; beyond it,
// or not finite, the picture is refused before any stage can overflow.
TEST_F(SourcePictureTest, FloatHeightsBeyondTheRangeAreRefused) {
    const double largest = kLargestPictureHeight;
    const std::string outside = "a sample lies outside the heights -65536 to 65536";
    const std::string notFinite = "TIFF: a sample is not a finite number";
    // Both limits are accepted themselves. 3.4e38 still fits a float, so it is refused for its
    // height and not as infinite; infinity and NaN have a cause of their own.
    const struct {
        double sample;
        std::string cause; // empty: accepted
    } cases[] = {{largest, ""},
                 {-largest, ""},
                 {largest * 1.001, outside},
                 {-largest * 1.001, outside},
                 {3.4e38, outside},
                 {std::numeric_limits<double>::infinity(), notFinite},
                 {std::nan(""), notFinite}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sample);
        const SourcePictureLoad result = load("float.tif", Text(Tiff(2, 2, 1, 32, {0, c.sample, 0.5, 1})));
        EXPECT_EQ(result.picture.has_value(), c.cause.empty());
        // The message is the same for each refused sample; the cause tells them apart.
        EXPECT_EQ(result.error, c.cause.empty() ? "" : kNotAnImage);
        EXPECT_EQ(result.cause, c.cause);
    }
}

} // namespace
