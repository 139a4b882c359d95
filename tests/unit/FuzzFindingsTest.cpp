// What the fuzz harnesses found, kept fixed: each case is the smallest file that showed the fault.
#include "engine/Bzip2.h"
#include "support/BadFiles.h"
#include "terrain/SourcePicture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
const char* const kNotAnImage = "The file selected doesn't seem to be a valid image file. Please try again.";

TEST(FuzzFindings, Bunzip2StopsAtItsLimit) {
    const Bytes fourMegabytes = Bzip2Zeros(size_t{4} << 20);
    ASSERT_LT(fourMegabytes.size(), 200u); // a bomb: the ratio is what the limit is for
    EXPECT_EQ(bunzip2(fourMegabytes, size_t{4} << 20), Bytes(size_t{4} << 20, 0));
    try {
        bunzip2(fourMegabytes, (size_t{4} << 20) - 1);
        ADD_FAILURE() << "no exception one byte below the data's length";
    } catch (const Bzip2Exception& exception) {
        EXPECT_STREQ(exception.name(), "bzip2");
        EXPECT_STREQ(exception.reason(), "decompressed data larger than the limit");
    }
}

struct RefusedPicture {
    const char* what;
    Bytes bytes;
};

TEST(FuzzFindings, PicturesThatBrokeTheDecoderAreRefused) {
    const RefusedPicture cases[] = {
        {"JPEG Huffman table of 4080 codes (written past its table)", JpegWithOversizedHuffmanTable()},
        {"PGM width of eleven digits (signed overflow)", PgmWithOverflowingWidth()},
    };
    for (const RefusedPicture& c : cases) {
        SourcePictureLoad load = LoadSourcePictureFromMemory(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(load.picture) << c.what;
        EXPECT_EQ(load.error, kNotAnImage) << c.what;
    }
}

TEST(FuzzFindings, SixteenBitPgmIsReadInBoundsAndBigEndian) {
    // The decoder converted 16-bit PNM channels as 8-bit ones, reading past its buffer.
    const Bytes pgm = Pgm16(16, 0x8000);
    SourcePictureLoad load = LoadSourcePictureFromMemory(pgm.data(), pgm.size());
    ASSERT_TRUE(load.picture) << load.error;
    EXPECT_EQ(load.picture->size, 16);
    for (float sample : load.picture->samples) {
        EXPECT_NEAR(sample, 32768.0f / 65535.0f, 1e-6f);
    }
}

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The decoder inflates only the rows the header asks for: the data after them is never expanded.
TEST(FuzzFindings, InflatingPictureIsReadWithinBoundedMemory) {
    // A fresh process, so that the peak is this load's and not an earlier test's.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Bytes png = InflatingPng(size_t{512} << 20);
    ASSERT_LT(png.size(), size_t{4} << 20);
    EXPECT_EXIT(
        {
            const long before = PeakResidentKiB();
            SourcePictureLoad load = LoadSourcePictureFromMemory(png.data(), png.size());
            const long grown = PeakResidentKiB() - before;
            std::fprintf(stderr, "peak resident memory grew by %ld KiB\n", grown);
            const bool onePixel = load.picture && load.picture->samples == std::vector<float>{0.0f};
            std::exit(onePixel && grown < 16 * 1024 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "peak resident memory grew by");
}
} // namespace
