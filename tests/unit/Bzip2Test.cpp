/*
 * Checks that compressing and then decompressing gives back the input, that decompression stops at
 * the first end of stream, and that broken input raises Bzip2Exception. The pseudo-random bytes
 * come from a fixed seed, so a failure repeats with the same data. The damaged streams are altered
 * copies of one valid stream.
 */
#include "engine/Bzip2.h"
#include "support/OctreeFixtures.h"

#include <gtest/gtest.h>

namespace {
// Bytes that do not compress to nothing: a little linear congruential noise.
std::vector<uint8_t> Noise(size_t length) {
    std::vector<uint8_t> data(length);
    uint32_t state = 12345;
    for (uint8_t& byte : data) {
        state = state * 1103515245u + 12345u;
        // The top byte is taken because the low bits of this generator cycle quickly: the lowest
        // one merely alternates, as multiplier and increment are both odd.
        byte = static_cast<uint8_t>(state >> 24);
    }
    return data;
}

class Bzip2RoundTrip : public testing::TestWithParam<size_t> {};

TEST_P(Bzip2RoundTrip, GivesBackExactlyTheData) {
    std::vector<uint8_t> data = Noise(GetParam());
    EXPECT_EQ(bunzip2(Bzip2Compress(data)), data);
}

// Empty, one chunk, several chunks, and a multiple of the chunk size.
INSTANTIATE_TEST_SUITE_P(Lengths, Bzip2RoundTrip, testing::Values(0, 100, 25003, 20000));

TEST(Bzip2, IgnoresBytesAfterTheEndOfStream) {
    std::vector<uint8_t> data = Noise(12000);
    std::vector<uint8_t> compressed = Bzip2Compress(data);
    std::vector<uint8_t> second = Bzip2Compress(Noise(50));
    // A whole valid stream follows first, so a decoder that read on would return 50 extra bytes
    // instead of stopping.
    compressed.insert(compressed.end(), second.begin(), second.end());
    compressed.insert(compressed.end(), {'j', 'u', 'n', 'k'});
    EXPECT_EQ(bunzip2(compressed), data);
}

struct BadStream {
    const char* what;
    std::vector<uint8_t> bytes;
};

std::vector<BadStream> BadStreams() {
    std::vector<uint8_t> good = Bzip2Compress(Noise(30000));
    std::vector<BadStream> cases{{"empty", {}}, {"not bzip2", {'h', 'e', 'l', 'l', 'o'}}};
    cases.push_back({"bad magic", good});
    cases.back().bytes[0] = 'C';
    cases.push_back({"flipped byte in the data", good});
    // XOR with a nonzero value changes the byte whatever the compressor put there.
    cases.back().bytes[good.size() / 2] ^= 0x5a;
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.end() - 20)});
    cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 4)});
    return cases;
}

TEST(Bzip2, RaisesItsExceptionOnBadStreams) {
    for (const BadStream& bad : BadStreams()) {
        try {
            bunzip2(bad.bytes);
            ADD_FAILURE() << bad.what << ": no exception";
        } catch (const Bzip2Exception& exception) {
            EXPECT_STREQ(exception.name(), "bzip2") << bad.what;
            EXPECT_STREQ(exception.reason(), "BZ2_bzDecompress failed") << bad.what;
        }
    }
}
} // namespace
