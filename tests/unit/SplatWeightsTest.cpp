/*
 * Computes splat weights for a small synthetic map and checks them pixel by pixel, four bytes to a
 * pixel, one for each layer. The first test goes through a table of changed rules: the weights
 * must add up to 255 under each, and where a row names a layer, that layer must hold the full 255
 * everywhere. The second adds up the rock weight over the map and checks that a wider slope range
 * raises it. The height, flow and deposition vectors stay alive while the inputs are used, since
 * the masks are passed as spans that own nothing.
 */
#include "terrain/SplatMapExport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// With 33 samples a side there are 32 intervals, so the coordinates below run from 0 to 1
// inclusive.
constexpr uint32_t kSide = 33;

// Ridges and a basin, heights from 0 to 0.9, so every slope from level to steep occurs.
std::vector<float> Heights() {
    std::vector<float> heights(size_t{kSide} * kSide);
    for (uint32_t row = 0; row < kSide; ++row) {
        for (uint32_t column = 0; column < kSide; ++column) {
            const float x = static_cast<float>(column) / (kSide - 1);
            const float y = static_cast<float>(row) / (kSide - 1);
            // The product of sine and cosine lies in -1 to 1, so no height passes 0.9. The rules
            // below rely on it: a height range that starts at 0.95, with softness 0, matches no
            // ground.
            heights[size_t{row} * kSide + column] = 0.45f + 0.45f * std::sin(40.0f * x) * std::cos(30.0f * y);
        }
    }
    return heights;
}

// A mask that rises from 0 on one side to its largest on the other.
std::vector<float> Ramp(float largest) {
    std::vector<float> mask(size_t{kSide} * kSide);
    for (size_t i = 0; i < mask.size(); ++i) {
        // i % kSide is the column, so the rows are alike: with a largest of 40, column 0 holds 0,
        // column 16 holds 20 and column 32 holds 40.
        mask[i] = largest * static_cast<float>(i % kSide) / (kSide - 1);
    }
    return mask;
}

// A change of the rules and what it must lead to. With eroded false the flow and deposition masks
// are passed empty.
struct Case {
    const char* what;
    SplatRules rules;
    bool eroded;
    // The layer that then covers every pixel alone, or none.
    std::optional<SplatLayer> everywhere;
};

// Starts from the default rules and applies the change, so a row of the table states just what
// differs from them.
SplatRules With(auto change) {
    SplatRules rules;
    change(rules);
    return rules;
}

// Whatever the rules, the four weights of every pixel add up to 255, and the rules decide them.
TEST(SplatWeights, EveryPixelAddsUpTo255UnderChangedRules) {
    const std::vector<Case> cases = {
        {"the defaults", {}, false, std::nullopt},
        {"the defaults, eroded", {}, true, std::nullopt},
        {"hard edges",
         With([](SplatRules& r) { r.rock.softness = r.snow.softness = r.sediment.softness = 0; }), true,
         std::nullopt},
        {"the softest edges",
         With([](SplatRules& r) { r.rock.softness = r.snow.softness = r.sediment.softness = 0.5f; }), true,
         std::nullopt},
        {"overlapping layers", With([](SplatRules& r) {
             r.snow.height = {0.3f, 0.8f};
             r.rock.slope = {5.0f, 70.0f};
             r.sediment.flow = {0.2f, 1.0f};
         }),
         true, std::nullopt},
        {"rock on every slope, no snow", With([](SplatRules& r) {
             // A fresh LayerRule replaces the default rock rule, its slope range included. Snow
             // has to be moved above the highest ground as well, or it could take pixels from
             // rock.
             r.rock = LayerRule{.softness = 0.0f};
             r.snow.height = {0.95f, 1.0f};
             r.snow.softness = 0.0f;
         }),
         false, SplatLayer::Rock},
        {"snow from the lowest ground up", With([](SplatRules& r) { r.snow = LayerRule{.softness = 0.0f}; }),
         true, SplatLayer::Snow},
        {"no rock, no snow, sediment over all the deposition", With([](SplatRules& r) {
             // Rock and snow are put out of reach so that sediment has no rival. It must then
             // cover column 0 too, where both masks are 0.
             r.rock.height = r.snow.height = {0.95f, 1.0f};
             r.rock.softness = r.snow.softness = 0.0f;
             r.sediment = LayerRule{.softness = 0.0f};
         }),
         true, SplatLayer::Sediment},
        {"empty ranges: grass alone", With([](SplatRules& r) {
             // Three layers with nothing to cover leave the whole 255 to grass, the layer that
             // gets what the others don't take.
             for (LayerRule* rule : {&r.rock, &r.snow, &r.sediment}) {
                 rule->height = {0.95f, 0.95f};
                 rule->softness = 0.0f;
             }
         }),
         true, SplatLayer::Grass},
    };
    const std::vector<float> heights = Heights();
    const std::vector<float> flow = Ramp(40.0f);
    const std::vector<float> deposition = Ramp(0.02f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SplatInputs inputs{{heights, kSide},
                                 MeshSettings{},
                                 c.eroded ? std::span<const float>(flow) : std::span<const float>(),
                                 c.eroded ? std::span<const float>(deposition) : std::span<const float>()};
        const std::vector<uint8_t> weights = SplatWeights(inputs, c.rules);
        ASSERT_EQ(weights.size(), heights.size() * 4);
        size_t covered = 0;
        for (size_t i = 0; i < heights.size(); ++i) {
            // Rounding each share by itself would break this: four equal shares of 63.75 would
            // each become 64 and add up to 256.
            const int sum = weights[4 * i] + weights[4 * i + 1] + weights[4 * i + 2] + weights[4 * i + 3];
            ASSERT_EQ(sum, 255) << "pixel " << i;
            // The layer's enum value is its place among the pixel's four bytes. The test for a
            // named layer comes first, so an empty optional is never read.
            covered += c.everywhere && weights[4 * i + static_cast<size_t>(*c.everywhere)] == 255;
        }
        if (c.everywhere) {
            EXPECT_EQ(covered, heights.size());
        }
    }
}

// A change of one range moves weight: the rules reach the map, not only the defaults.
TEST(SplatWeights, AWiderRockRangeTakesMoreGround) {
    const std::vector<float> heights = Heights();
    const SplatInputs inputs{{heights, kSide}, MeshSettings{}, {}, {}};
    // Total rock weight over the map for the given rules; the inputs stay the same, so a
    // difference between two totals comes from the rules alone.
    const auto rockWeight = [&](const SplatRules& rules) {
        const std::vector<uint8_t> weights = SplatWeights(inputs, rules);
        uint64_t rock = 0;
        for (size_t i = 0; i < heights.size(); ++i) {
            rock += weights[4 * i + static_cast<size_t>(SplatLayer::Rock)];
        }
        return rock;
    };
    const uint64_t steep = rockWeight(SplatRules{});
    const uint64_t wider = rockWeight(With([](SplatRules& r) { r.rock.slope = {20.0f, 90.0f}; }));
    // The default rules must give some rock on this map, so that the comparison starts from a
    // range that already takes ground.
    EXPECT_GT(steep, 0u);
    EXPECT_GT(wider, steep);
}

} // namespace
