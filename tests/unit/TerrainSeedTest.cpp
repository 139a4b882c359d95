// The seed each terrain build takes: the clock by default, a chosen seed once kept.
#include "terrain/TerrainSeed.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(TerrainSeed, EachBuildTakesTheClockUntilASeedIsKept) {
    TerrainSeed seed;
    EXPECT_EQ(seed.current(), 0);
    EXPECT_EQ(seed.forBuild(1798000000), 1798000000);
    EXPECT_EQ(seed.forBuild(1798000001), 1798000001);
    EXPECT_EQ(seed.current(), 1798000001);
    seed.keep(42);
    EXPECT_TRUE(seed.kept());
    EXPECT_EQ(seed.current(), 1798000001); // until the next build
    EXPECT_EQ(seed.forBuild(1798000002), 42);
    EXPECT_EQ(seed.forBuild(1798000003), 42);
    seed.release();
    EXPECT_FALSE(seed.kept());
    EXPECT_EQ(seed.forBuild(1798000004), 1798000004);
}

// Remaking a recorded terrain takes the seed it records, unless it keeps one or records none.
TEST(TerrainSeed, ARecordedBuildTakesTheRecordedSeed) {
    TerrainSeed recorded;
    recorded.restore(1798000000, false);
    EXPECT_EQ(recorded.forRecordedBuild(1798000500), 1798000000);
    EXPECT_FALSE(recorded.kept());
    EXPECT_EQ(recorded.forBuild(1798000600), 1798000600); // later builds take the clock again
    TerrainSeed kept;
    kept.restore(77, true);
    EXPECT_EQ(kept.forRecordedBuild(1798000500), 77);
    EXPECT_EQ(TerrainSeed().forRecordedBuild(1798000500), 1798000500);
    // A seed once kept and let go leaves nothing behind that tells two equal states apart.
    TerrainSeed released;
    released.keep(5);
    released.release();
    released.restore(1798000000, false);
    TerrainSeed fresh;
    fresh.restore(1798000000, false);
    released.keep(5);
    released.release();
    EXPECT_EQ(released, fresh);
    released.keep(6);
    fresh.keep(5);
    EXPECT_NE(released, fresh);
}

struct ClockCase {
    std::time_t now;
    int32_t seed;
};

class ClockSeedTest : public testing::TestWithParam<ClockCase> {};

// Today's clock is its own seed, bit for bit; from 2038 on the clock folds back onto the seeds,
// 2^31 - 1 onto 1, instead of overflowing into seeds the generator cannot take.
TEST_P(ClockSeedTest, IsAValidSeedKeepingTodaysSeeds) {
    const int32_t seed = TerrainSeed().forBuild(GetParam().now);
    EXPECT_EQ(seed, GetParam().seed);
    EXPECT_GE(seed, TerrainSeed::kSmallest);
    EXPECT_LE(seed, TerrainSeed::kLargest);
}

INSTANTIATE_TEST_SUITE_P(Clocks, ClockSeedTest,
                         testing::Values(ClockCase{1, 1}, ClockCase{1798000000, 1798000000},
                                         ClockCase{TerrainSeed::kLargest, TerrainSeed::kLargest},
                                         ClockCase{std::time_t{TerrainSeed::kLargest} + 1, 1},
                                         ClockCase{std::time_t{1} << 31, 2},
                                         ClockCase{std::time_t{1} << 32, 4},
                                         ClockCase{std::time_t{TerrainSeed::kLargest} * 3 + 7, 7},
                                         ClockCase{0, TerrainSeed::kLargest}));

TEST(TerrainSeed, AFreshSeedDiffersFromTheCurrentOneAndIsKept) {
    TerrainSeed seed;
    int32_t previous = seed.forBuild(5);
    for (int round = 0; round < 50; ++round) {
        const int32_t fresh = seed.keepFresh();
        EXPECT_NE(fresh, previous);
        EXPECT_GE(fresh, TerrainSeed::kSmallest);
        EXPECT_LE(fresh, TerrainSeed::kLargest);
        EXPECT_EQ(seed.forBuild(6), fresh);
        previous = fresh;
    }
}

struct ParseCase {
    const char* text;
    std::optional<int32_t> seed;
};

TEST(TerrainSeed, ParsesWholeNumbersInTheGeneratorsRange) {
    const ParseCase cases[] = {
        {"1", 1},
        {"12345", 12345},
        {"2147483646", 2147483646},
        {"0001798000000", 1798000000},
        {"0", std::nullopt},
        {"2147483647", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"-5", std::nullopt},
        {"", std::nullopt},
        {" 12", std::nullopt},
        {"12a", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const ParseCase& c : cases) {
        std::string error = "stale";
        EXPECT_EQ(TerrainSeed::parse(c.text, error), c.seed) << '"' << c.text << '"';
        if (c.seed) {
            EXPECT_EQ(error, "") << c.text;
        } else {
            EXPECT_EQ(error, "The seed must be a whole number from 1 to 2147483646.") << c.text;
        }
    }
}

} // namespace
