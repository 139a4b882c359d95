#include "terrain/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

constexpr int64_t kModulus = 2147483647;
constexpr int64_t kMultiplier = 16807;
constexpr int64_t kTableDivisor = 67108864;

int64_t PowerMod(int64_t base, int64_t exponent) {
    int64_t result = 1;
    for (base %= kModulus; exponent > 0; exponent >>= 1) {
        if (exponent & 1)
            result = result * base % kModulus;
        base = base * base % kModulus;
    }
    return result;
}

struct ConstructedStart {
    int32_t seed;
    int64_t entry;
};

// A starting seed -x0 whose first draw hands out a table entry within [lowest, highest]. After the
// table is filled from x0, entry j holds x0 * 16807^(40 - j) and the first draw hands out entry
// iv[0] / 67108864.
std::optional<ConstructedStart> StartHandingOut(int64_t lowest, int64_t highest) {
    const int64_t inverse = PowerMod(kMultiplier, kModulus - 2);
    for (int64_t entry = highest; entry >= lowest; entry--)
        for (int j = 0; j < 32; j++) {
            const int64_t x0 = entry * PowerMod(inverse, 40 - j) % kModulus;
            if (x0 * PowerMod(kMultiplier, 40) % kModulus / kTableDivisor == j)
                return ConstructedStart{static_cast<int32_t>(-x0), entry};
        }
    return std::nullopt;
}

float Product(int64_t entry) {
    return static_cast<float>(double(entry) * (1.0 / 2147483647));
}

int64_t RoundedTo8Places(float value) {
    return std::llround(double(value) * 1e8);
}

TEST(Random, Ran1FromSeedMinusOneGivesTheKnownSequence) {
    int32_t seed = -1;
    EXPECT_EQ(RoundedTo8Places(ran1(&seed)), 41599935);
    EXPECT_EQ(RoundedTo8Places(ran1(&seed)), 9196489);
    EXPECT_EQ(RoundedTo8Places(ran1(&seed)), 75641048);
    ran1(&seed);
    ran1(&seed);
    EXPECT_EQ(seed, 1399125485);
}

TEST(Random, Ran1ClampsTheLargestProductsBelowOne) {
    // Entries near 2^31 - 1 give products that round to 1.0f and to 1 - 2^-24.
    for (int64_t below : {60, 150}) {
        SCOPED_TRACE(below);
        const std::optional<ConstructedStart> start =
            StartHandingOut(kModulus - below, kModulus - below + 40);
        ASSERT_TRUE(start.has_value());
        ASSERT_GT(Product(start->entry), 0.99999988);
        int32_t seed = start->seed;
        EXPECT_EQ(ran1(&seed), 0.99999988079071044921875f);
    }
}

TEST(Random, Ran1HandsOutTheConstructedTableEntry) {
    // The same construction for an ordinary entry checks the table filling and the index.
    const std::optional<ConstructedStart> start = StartHandingOut(1234567000, 1234568000);
    ASSERT_TRUE(start.has_value());
    int32_t seed = start->seed;
    EXPECT_EQ(ran1(&seed), Product(start->entry));
}

TEST(Random, Ran1StartsTheSameSequenceFromEveryNonPositiveSeedWithoutANegationOfItsOwn) {
    int32_t reference = -1;
    const float first = ran1(&reference);
    // 0 becomes 1; the negation of INT32_MIN does not fit and 2^31 is 1 modulo 2^31 - 1.
    for (int32_t start : {0, std::numeric_limits<int32_t>::min()}) {
        int32_t seed = start;
        EXPECT_EQ(ran1(&seed), first) << start;
        EXPECT_EQ(seed, reference) << start;
    }
}

TEST(Random, Ran1StaysInsideTheOpenUnitInterval) {
    int32_t seed = -20240601;
    float smallest = 1.0f, largest = 0.0f;
    for (int i = 0; i < 200000; i++) {
        const float value = ran1(&seed);
        smallest = std::min(smallest, value);
        largest = std::max(largest, value);
    }
    EXPECT_GT(smallest, 0.0f);
    EXPECT_LE(largest, 0.99999988079071044921875f);
    EXPECT_GT(largest, 0.999f);
}

// Marsaglia's polar method written out from ran1: the pair (returned, spare).
std::pair<float, float> PolarPair(int32_t* seed) {
    float v1, v2, rsq;
    do {
        v1 = static_cast<float>(2.0 * ran1(seed) - 1.0);
        v2 = static_cast<float>(2.0 * ran1(seed) - 1.0);
        rsq = v1 * v1 + v2 * v2;
    } while (rsq >= 1.0f || rsq == 0.0f);
    const float fac = static_cast<float>(std::sqrt(-2.0 * std::log(rsq) / rsq));
    return {v2 * fac, v1 * fac};
}

TEST(Random, GasdevReturnsThePolarPairAndKeepsTheSpareAcrossRuns) {
    DiscardSpareDeviate();
    int32_t referenceSeed = -77;
    const auto [returned, spare] = PolarPair(&referenceSeed);

    int32_t firstRun = -77;
    EXPECT_EQ(gasdev(&firstRun), returned);
    EXPECT_EQ(firstRun, referenceSeed);

    // A new run with a fresh seed first gets the spare left over, without drawing.
    int32_t secondRun = -5;
    EXPECT_EQ(gasdev(&secondRun), spare);
    EXPECT_EQ(secondRun, -5);
}

TEST(Random, DiscardSpareDeviateMakesTheNextCallDraw) {
    int32_t seed = -77;
    const float first = gasdev(&seed);
    DiscardSpareDeviate();
    seed = -77;
    EXPECT_EQ(gasdev(&seed), first);
    EXPECT_NE(seed, -77);
}

TEST(Random, GasdevHasMeanZeroAndVarianceOne) {
    DiscardSpareDeviate();
    int32_t seed = -31337;
    const int count = 200000;
    double sum = 0.0, squares = 0.0;
    for (int i = 0; i < count; i++) {
        const double value = gasdev(&seed);
        sum += value;
        squares += value * value;
    }
    const double mean = sum / count;
    EXPECT_NEAR(mean, 0.0, 0.01);
    EXPECT_NEAR(squares / count - mean * mean, 1.0, 0.02);
}

} // namespace
