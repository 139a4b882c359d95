/*
 * Checks the height map subdivision against a plain reference version, bit for bit, and then
 * single properties of it: source samples kept, neighbour averages, number of random draws,
 * repeatability, cancelling and refused input. The random numbers have two parts of state, the
 * caller's seed and a spare deviate that gasdev holds between calls. A run can be repeated only if
 * both are reset, so tests call DiscardSpareDeviate and set the seed again before a second run.
 * Comparing the next deviate after a run, and the seed, shows that both versions drew equally
 * often.
 */
#include "terrain/Subdivision.h"
#include "terrain/Random.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// The samples jump about between 0 and 1 (0, 0.37, 0.74, 0.1 and so on), and 101 in a row are all
// different, so a sample taken from the wrong place is likely to show.
std::vector<float> Ramp(int size) {
    std::vector<float> samples(size_t(size) * size);
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = float((i * 37) % 101) / 100.0f;
    return samples;
}

// A step from side s to 2s adds 4s² - s² = 3s² new samples, each with one deviate. A side of 2
// over three steps takes 12 + 48 + 192 = 252.
size_t DeviatesFor(int sourceSize, int steps) {
    size_t count = 0;
    for (size_t s = sourceSize; steps > 0; steps--, s *= 2)
        count += 3 * s * s;
    return count;
}

// The subdivision written the plain way: every sample checks which neighbours it has, and the noise
// power is computed for every sample. The exponent's level is the total step count, or per level the
// step being built.
class ReferenceSubdivision {
  public:
    // Keeps the seed's address, not its value: run() advances the caller's variable, which must
    // outlive this object.
    ReferenceSubdivision(int stepCount, float hFactor, float fFactor, int32_t* seedState,
                         bool eachLevel = false)
        : steps(stepCount), h(hFactor), f(fFactor), seed(seedState), perLevel(eachLevel) {}

    // Each step builds a map of twice the side in three passes. Their order and the order of
    // samples within them are part of the result, since each new sample takes the next deviate
    // from the seed.
    std::vector<float> run(std::vector<float> map, int size) const {
        for (int step = 1; step <= steps; step++, size *= 2) {
            const int n = 2 * size;
            const int level = perLevel ? step : steps;
            std::vector<float> next(size_t(n) * n);
            // The old samples go to the even rows and columns unchanged.
            for (int r = 0; r < n; r += 2)
                for (int c = 0; c < n; c += 2)
                    next[r * n + c] = map[(r / 2) * size + c / 2];
            // Samples at odd row and odd column average their diagonal neighbours from the old
            // map. The one up and to the left always exists; the last row and column are odd, so
            // there the ones below or to the right are missing.
            for (int r = 1; r < n; r += 2)
                for (int c = 1; c < n; c += 2)
                    fill(next, n, r, c,
                         {{-1, -1, true},
                          {1, -1, r < n - 1},
                          {-1, 1, c < n - 1},
                          {1, 1, r < n - 1 && c < n - 1}},
                         2 * level - 1);
            // The remaining samples: first even rows at odd columns, then odd rows at even
            // columns. Their neighbours are old samples and the diagonal averages just made, so
            // this pass has to come last. The corner (0, n - 1) has just two, below and to the
            // left.
            for (int firstRow : {0, 1})
                for (int r = firstRow; r < n; r += 2)
                    for (int c = 1 - firstRow; c < n; c += 2)
                        fill(next, n, r, c,
                             {{-1, 0, r > 0}, {1, 0, r < n - 1}, {0, -1, c > 0}, {0, 1, c < n - 1}},
                             2 * level);
            map = std::move(next);
        }
        return map;
    }

  private:
    struct Neighbour {
        int dr, dc;
        bool present;
    };

    void fill(std::vector<float>& map, int n, int r, int c, std::initializer_list<Neighbour> neighbours,
              int e) const {
        // Summed in double and rounded to float once, at the end. Summing in float could change
        // the last bit and fail the exact comparison.
        double sum = 0.0;
        int count = 0;
        for (const Neighbour& neighbour : neighbours)
            if (neighbour.present) {
                sum += map[(r + neighbour.dr) * n + c + neighbour.dc];
                count++;
            }
        // The noise is worked out in float and shrinks with the exponent: with h = 1 the divisor
        // is 2 for e = 1 and 4 for e = 2. A deviate is drawn even when f is 0, so the seed moves
        // on all the same.
        const float noise = (gasdev(seed) * f) / powf(2.0f, float(e) * h);
        map[r * n + c] = static_cast<float>(sum / count + double(noise));
    }

    int steps;
    float h = 1.0f;
    float f = 0.5f;
    int32_t* seed;
    bool perLevel;
};

// A spare deviate left by an earlier test would become the first draw of the next one and shift
// the rest, so each test starts without one.
class Subdivision : public testing::Test {
  protected:
    void SetUp() override { DiscardSpareDeviate(); }
};

struct Case {
    int sourceSize;
    int steps;
    float h = 1.0f;
    float f = 0.5f;
};

// A subdivision and the state of the random numbers it starts from.
struct ReferenceCase {
    Case shape;
    int32_t seed = -1234;
    bool spareHeld = false; // a deviate left over from before the run
    bool perLevel = false;
};

// Bit patterns, so that even the sign of a zero has to agree.
std::vector<uint32_t> Bits(const std::vector<float>& samples) {
    std::vector<uint32_t> bits(samples.size());
    // Copying the bytes reads the bits without going through a pointer of the wrong type.
    std::memcpy(bits.data(), samples.data(), samples.size() * sizeof(float));
    return bits;
}

TEST_F(Subdivision, MatchesThePlainAlgorithmBitForBit) {
    // Besides ordinary shapes the rows cover a single source sample, sides of 3 and 5, h of zero
    // and below, f of zero and below, and a spare deviate already waiting when the run starts.
    const ReferenceCase cases[] = {
        {{1, 4, 1.0f, 0.5f}},
        {{2, 3, 0.7f, 0.5f}},
        {{4, 2, 1.0f, 2.0f}},
        {{8, 1, 1.3f, 0.5f}},
        {{1, 1, 1.0f, 0.5f}},
        {{1, 10, 1.0f, 0.5f}, -7},
        {{3, 2, 1.0f, 0.5f}},
        {{5, 1, 0.0f, 0.5f}, -99},
        {{16, 2, 1.0f, 0.0f}},
        {{32, 1, 2.5f, -1.0f}, -1700000000},
        {{128, 3, 1.0f, 0.5f}, -3},
        {{16, 6, 1.0f, 0.5f}, -4, true},
        {{64, 2, -0.5f, 1e-3f}, -5},
        {{2, 1, 1.0f, 0.5f}, -6, true},
        {{1, 4, 1.0f, 0.5f}, -1234, false, true},
        {{4, 3, 0.7f, 2.0f}, -8, false, true},
        {{16, 6, 1.0f, 0.5f}, -4, true, true},
    };
    for (const ReferenceCase& c : cases) {
        const Case& shape = c.shape;
        SCOPED_TRACE(testing::Message()
                     << shape.sourceSize << " x " << shape.steps << ", h " << shape.h << ", f " << shape.f
                     << ", seed " << c.seed << (c.perLevel ? ", per level" : ""));
        const std::vector<float> source = Ramp(shape.sourceSize);
        // Puts both versions at the same starting point. With spareHeld, one draw first moves the
        // seed on and leaves a spare behind, so the seed returned is the advanced one.
        const auto startRun = [&c] {
            DiscardSpareDeviate();
            int32_t seed = c.seed;
            if (c.spareHeld)
                gasdev(&seed);
            return seed;
        };
        int32_t seed = startRun();
        const SubdividedHeightMap map =
            SubdivideHeightMap(source, shape.sourceSize, shape.steps, shape.h, shape.f, &seed, c.perLevel);
        // Has to be drawn before startRun is called again, since that throws the spare deviate
        // away.
        const float nextAfterRun = gasdev(&seed);
        int32_t referenceSeed = startRun();
        const std::vector<float> expected =
            ReferenceSubdivision(shape.steps, shape.h, shape.f, &referenceSeed, c.perLevel)
                .run(source, shape.sourceSize);
        EXPECT_EQ(map.size, shape.sourceSize << shape.steps);
        ASSERT_EQ(map.samples.size(), expected.size());
        const std::vector<uint32_t> bits = Bits(map.samples);
        const std::vector<uint32_t> expectedBits = Bits(expected);
        for (size_t i = 0; i < expected.size(); i++)
            ASSERT_EQ(bits[i], expectedBits[i])
                << "sample " << i << ": " << map.samples[i] << ", not " << expected[i];
        EXPECT_EQ(nextAfterRun, gasdev(&referenceSeed));
        // Both seeds have by now served one draw after the run, so they are compared at the same
        // point.
        EXPECT_EQ(seed, referenceSeed);
    }
}

TEST_F(Subdivision, KeepsTheSourceSamplesOnTheCoarseGrid) {
    for (const Case& c : {Case{1, 4}, Case{2, 3}, Case{16, 2}, Case{128, 3}}) {
        SCOPED_TRACE(testing::Message() << c.sourceSize << " x " << c.steps);
        const std::vector<float> source = Ramp(c.sourceSize);
        int32_t seed = -9;
        const SubdividedHeightMap map = SubdivideHeightMap(source, c.sourceSize, c.steps, 1.0f, 0.5f, &seed);
        const int n = c.sourceSize << c.steps;
        // Source samples end up 2^steps apart: a side of 2 over 3 steps gives 16, with the source
        // at rows and columns 0 and 8. Noise is switched on here, so this also shows that it isn't
        // added to them.
        const int spacing = 1 << c.steps;
        ASSERT_EQ(map.size, n);
        ASSERT_EQ(map.samples.size(), size_t(n) * n);
        for (int r = 0; r < n; r += spacing)
            for (int col = 0; col < n; col += spacing)
                ASSERT_EQ(map.samples[r * n + col], source[(r / spacing) * c.sourceSize + col / spacing]);
    }
}

TEST_F(Subdivision, AveragesTheNeighboursEachSampleHasWhenThereIsNoNoise) {
    // Source 1 2 / 3 4, one step, f = 0: the corners and edges of the diamond and square passes.
    int32_t seed = -3;
    // The centre (1,1) is (1 + 2 + 3 + 4) / 4 = 2.5. Then (0,1) averages 1, 2 and that 2.5, and
    // (1,2) averages 2, 4, 2.5 and the 3 at (1,3), which gives 2.875.
    const SubdividedHeightMap map = SubdivideHeightMap({1, 2, 3, 4}, 2, 1, 1.0f, 0.0f, &seed);
    // clang-format off
    const std::vector<float> expected{
        1.0f,           float(5.5 / 3), 2.0f,            2.5f,            // (0,1): 3 neighbours, (0,3): 2
        float(6.5 / 3), 2.5f,           2.875f,          3.0f,            // (1,3): the two left diagonals
        3.0f,           3.25f,          4.0f,            float(11.0 / 3), // (2,3): up, down, left
        3.25f,          3.5f,           float(11.5 / 3), 4.0f,            // (3,0): up, right; (3,3): 1
    };
    // clang-format on
    EXPECT_EQ(map.samples, expected);
}

TEST_F(Subdivision, DrawsThreeDeviatesPerCoarseSamplePerStep) {
    for (const Case& c : {Case{2, 1}, Case{1, 1}, Case{2, 3}, Case{16, 2}}) {
        SCOPED_TRACE(testing::Message() << c.sourceSize << " x " << c.steps);
        // SetUp clears the spare just once per test, and the draws of the previous case may have
        // left another.
        DiscardSpareDeviate();
        int32_t seed = -55;
        SubdivideHeightMap(Ramp(c.sourceSize), c.sourceSize, c.steps, 1.0f, 0.5f, &seed);
        const float nextAfterRun = gasdev(&seed);

        DiscardSpareDeviate();
        int32_t referenceSeed = -55;
        for (size_t i = 0; i < DeviatesFor(c.sourceSize, c.steps); i++)
            gasdev(&referenceSeed);
        EXPECT_EQ(gasdev(&referenceSeed), nextAfterRun);
        EXPECT_EQ(seed, referenceSeed);
    }
    // Fixes the helper itself by a count done by hand: 3 * 2 * 2.
    EXPECT_EQ(DeviatesFor(2, 1), 12u);
}

TEST_F(Subdivision, RepeatsItselfFromTheSameSeedWithoutASpareDeviate) {
    const std::vector<float> source = Ramp(16);
    int32_t seed = -1700000000;
    const SubdividedHeightMap first = SubdivideHeightMap(source, 16, 3, 1.0f, 0.5f, &seed);
    DiscardSpareDeviate();
    seed = -1700000000;
    const SubdividedHeightMap second = SubdivideHeightMap(source, 16, 3, 1.0f, 0.5f, &seed);
    EXPECT_EQ(first.samples, second.samples);
    DiscardSpareDeviate();
    seed = -1700000001;
    // A neighbouring seed must give another map; otherwise the equality above could come from a
    // seed that is ignored.
    EXPECT_NE(SubdivideHeightMap(source, 16, 3, 1.0f, 0.5f, &seed).samples, first.samples);
}

// A subdivision nobody waits for any more stops and gives nothing; one left to run, and the next
// one from the same seed after a cancelled one, give the bits of a plain run.
TEST_F(Subdivision, ACancelledRunGivesNothingAndLeavesTheNextRunsBitsAlone) {
    const std::vector<float> source = Ramp(16);
    int32_t seed = -1700000000;
    const SubdividedHeightMap plain = SubdivideHeightMap(source, 16, 3, 1.0f, 0.5f, &seed);
    // The flag is set before the run starts, so the run finds it set at its first look.
    std::atomic<bool> cancel{true};
    DiscardSpareDeviate();
    seed = -1700000000;
    const SubdividedHeightMap cancelled =
        SubdivideHeightMap(source, 16, 3, 1.0f, 0.5f, &seed, false, &cancel);
    EXPECT_EQ(cancelled.size, 0);
    EXPECT_TRUE(cancelled.samples.empty());
    // The same flag, now cleared, is passed again: being able to cancel must not change a bit.
    // Seed and spare are reset because the cancelled run may have used them.
    cancel = false;
    DiscardSpareDeviate();
    seed = -1700000000;
    EXPECT_EQ(SubdivideHeightMap(source, 16, 3, 1.0f, 0.5f, &seed, false, &cancel).samples, plain.samples);
}

TEST_F(Subdivision, NoisePerLevelGivesTheCoarseStepsLargerNoise) {
    // From a flat source every sample's distance from 0.5 is noise; per level the first step's samples
    // carry the noise of level 1, far above what the total step count allows by default.
    const std::vector<float> flat(16, 0.5f);
    // By total count, each of the three steps divides by 2^5 and 2^6; per level, the first divides
    // by 2^1 and 2^2, so its noise is 16 times as large, and the second's is 4 times. Both runs
    // start from the same seed and so use the same deviates.
    int32_t seed = -77;
    const SubdividedHeightMap byTotal = SubdivideHeightMap(flat, 4, 3, 1.0f, 0.5f, &seed);
    DiscardSpareDeviate();
    seed = -77;
    const SubdividedHeightMap perLevel = SubdivideHeightMap(flat, 4, 3, 1.0f, 0.5f, &seed, true);
    // Root mean square distance from the flat source's 0.5, not from the map's own mean.
    auto spread = [](const SubdividedHeightMap& map) {
        double sum = 0.0;
        for (float sample : map.samples)
            sum += (sample - 0.5) * (sample - 0.5);
        return std::sqrt(sum / double(map.samples.size()));
    };
    EXPECT_GT(spread(perLevel), 4.0 * spread(byTotal));
}

TEST_F(Subdivision, ZeroStepsCopyTheSourceAndDrawNothing) {
    const std::vector<float> source = Ramp(32);
    int32_t seed = -8;
    const SubdividedHeightMap map = SubdivideHeightMap(source, 32, 0, 1.0f, 0.5f, &seed);
    EXPECT_EQ(map.size, 32);
    EXPECT_EQ(map.samples, source);
    // The result has its own storage, so changing it can't touch the source.
    EXPECT_NE(map.samples.data(), source.data());
    EXPECT_EQ(seed, -8);
}

TEST_F(Subdivision, RefusesSourcesOfTheWrongLengthAndResultsAboveTheLargestMap) {
    int32_t seed = -1;
    // Ramp(4) has 16 samples where a side of 8 needs 64. The last three calls below each ask for a
    // side of 16384: 1 * 2^14, 4 * 2^12 and 1024 * 2^4.
    EXPECT_THROW(SubdivideHeightMap(Ramp(4), 8, 1, 1.0f, 0.5f, &seed), std::invalid_argument);
    EXPECT_THROW(SubdivideHeightMap({}, 0, 1, 1.0f, 0.5f, &seed), std::invalid_argument);
    EXPECT_THROW(SubdivideHeightMap(Ramp(1), 1, 14, 1.0f, 0.5f, &seed), std::invalid_argument);
    EXPECT_THROW(SubdivideHeightMap(Ramp(4), 4, 12, 1.0f, 0.5f, &seed), std::invalid_argument);
    EXPECT_THROW(SubdivideHeightMap(Ramp(1024), 1024, 4, 1.0f, 0.5f, &seed), std::invalid_argument);
    // A refused call draws nothing, so the seed is as it was.
    EXPECT_EQ(seed, -1);
    EXPECT_EQ(SubdivideHeightMap(Ramp(1), 1, 10, 1.0f, 0.5f, &seed).size, 1024);
    EXPECT_EQ(SubdivideHeightMap(Ramp(1), 1, 11, 1.0f, 0.5f, &seed).size, 2048);
}

} // namespace
