/*
 * Turns heights, slopes and erosion masks into four layer weights per pixel and writes them as
 * PNGs. SplatWeights builds one Membership per ruled layer, visits the surface row by row,
 * multiplies the four range tests of each rule, stacks the layers by priority and quantises the
 * result. WriteSplatMaps then splits those interleaved bytes into a grey picture per layer and
 * writes the combined picture last.
 */
#include "terrain/SplatMapExport.h"

#include "image/Picture.h"
#include "terrain/ArenaCrew.h"
#include "terrain/MapPng.h"
#include "terrain/SurfaceRows.h"

#include <glm/geometric.hpp>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

constexpr float kDegreesPerRadian = 57.29578f;

// One end of a range: smoothstep from edge0 to edge1, a step where they meet, none past the scale.
struct RangeEnd {
    bool applies;
    float edge0;
    float edge1;

    float rise(float x) const {
        if (!applies) {
            return 1.0f;
        }
        // Zero softness makes the edges equal, and the division below would then be by zero.
        if (edge1 <= edge0) {
            return x < edge0 ? 0.0f : 1.0f;
        }
        const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
        return t * t * (3.0f - 2.0f * t);
    }
};

// How far x lies inside a range, blended over softness x scale at each inner end; the ends are
// worked out once for every pixel.
struct RangeTest {
    RangeEnd low;
    RangeEnd high;

    float inside(float x) const { return low.rise(x) * (high.applies ? 1.0f - high.rise(x) : 1.0f); }
};

// The blend is centred on the range's end, half of it on either side. Slope 45 to 90 with softness
// 0.1 gives a blend of 4.5, so membership rises from 40.5 to 49.5 degrees and the top end, being
// the scale's own, does not apply.
RangeTest TestOf(const LayerRange& range, const LayerRange& scale, float softness) {
    const float blend = 0.5f * softness * (scale.max - scale.min);
    return {{range.min > scale.min, range.min - blend, range.min + blend},
            {range.max < scale.max, range.max - blend, range.max + blend}};
}

// Slope is in degrees; flow and deposition are already divided by their mask's largest value.
struct PixelFacts {
    float height;
    float slope;
    float flow;
    float deposition;
};

// A layer's rule as one test per quantity.
class Membership {
  public:
    explicit Membership(const LayerRule& rule) {
        for (LayerQuantity quantity : kLayerQuantities) {
            // Stored by the enum's value, which the fixed indices in of() rely on.
            tests_[static_cast<size_t>(quantity)] =
                TestOf(RangeOf(rule, quantity), ScaleOf(quantity), rule.softness);
        }
    }
    // In the order of LayerQuantity.
    float of(const PixelFacts& facts) const {
        return tests_[0].inside(facts.height) * tests_[1].inside(facts.slope) * tests_[2].inside(facts.flow) *
               tests_[3].inside(facts.deposition);
    }

  private:
    std::array<RangeTest, 4> tests_;
};

// Weights that add up to 1 quantised to bytes that add up to 255.
std::array<uint8_t, 4> Quantised(const std::array<float, 4>& weights) {
    std::array<uint8_t, 4> bytes{};
    std::array<float, 4> fractions{};
    int total = 0;
    for (size_t i = 0; i < 4; ++i) {
        const float scaled = std::clamp(weights[i], 0.0f, 1.0f) * 255.0f;
        const float whole = std::floor(scaled);
        bytes[i] = static_cast<uint8_t>(whole);
        fractions[i] = scaled - whole;
        total += bytes[i];
    }
    // Rounding down loses a few units, handed out here by largest fraction. Weights 0.5, 0.25,
    // 0.25, 0 scale to 127.5, 63.75, 63.75, 0, floor to a total of 253 and end as 127, 64, 64, 0.
    for (; total < 255; ++total) {
        const auto largest =
            static_cast<size_t>(std::max_element(fractions.begin(), fractions.end()) - fractions.begin());
        ++bytes[largest];
        // Below every real fraction, so that the next unit goes to another byte.
        fractions[largest] = -1.0f;
    }
    return bytes;
}

// The mask's value over its largest, 0 for no mask.
class Normalised {
  public:
    explicit Normalised(std::span<const float> mask) : mask_(mask) {
        const float largest = mask.empty() ? 0.0f : *std::max_element(mask.begin(), mask.end());
        // A mask with nothing above 0 gets scale 0 instead of a division by zero.
        scale_ = largest > 0.0f ? 1.0f / largest : 0.0f;
    }
    float operator[](size_t i) const { return mask_.empty() ? 0.0f : mask_[i] * scale_; }

  private:
    // Not a copy: the mask's storage must outlive this object.
    std::span<const float> mask_;
    float scale_ = 0.0f;
};

} // namespace

std::vector<uint8_t> SplatWeights(const SplatInputs& inputs, const SplatRules& rules) {
    const uint32_t side = inputs.heights.size;
    const size_t pixels = size_t{side} * side;
    // An empty mask passes and reads as 0 at every pixel.
    if ((!inputs.flow.empty() && inputs.flow.size() != pixels) ||
        (!inputs.deposition.empty() && inputs.deposition.size() != pixels)) {
        throw std::invalid_argument("the erosion's masks differ from the height map in size");
    }
    const SurfaceRows prototype(inputs.heights, inputs.mesh);
    const Normalised flow(inputs.flow);
    const Normalised deposition(inputs.deposition);
    const Membership snowRule(rules.snow), rockRule(rules.rock), sedimentRule(rules.sediment);
    std::vector<uint8_t> weights(pixels * 4);
    prototype.visitEveryRow([&](uint32_t row, const SurfaceRows& surface) {
        const float* heights = surface.heights().data();
        const glm::vec3* normals = surface.normals().data();
        for (uint32_t column = 0; column < side; ++column) {
            const size_t i = size_t{row} * side + column;
            // Rounding can push a unit normal's component slightly past 1, where acos gives NaN.
            const float up = std::clamp(normals[column].y, -1.0f, 1.0f);
            const PixelFacts facts{heights[column], std::acos(up) * kDegreesPerRadian, flow[i],
                                   deposition[i]};
            // Each layer takes its share of what the layers above left. Memberships of 0.5 for
            // snow, 0.5 for rock and 1 for sediment give weights 0.5, 0.25 and 0.25, leaving no
            // grass.
            const float snow = snowRule.of(facts);
            const float rock = rockRule.of(facts) * (1.0f - snow);
            const float sediment = sedimentRule.of(facts) * (1.0f - snow - rock);
            // The order is that of SplatLayer, grass first, though grass is worked out as the
            // remainder.
            const std::array<uint8_t, 4> bytes =
                Quantised({1.0f - snow - rock - sediment, rock, snow, sediment});
            std::copy(bytes.begin(), bytes.end(), weights.begin() + static_cast<ptrdiff_t>(4 * i));
        }
    });
    return weights;
}

std::array<std::string, 4> SplatLayerPaths(const std::string& path) {
    const std::filesystem::path file(path);
    const std::string stem = (file.parent_path() / file.stem()).string();
    std::array<std::string, 4> paths;
    for (size_t i = 0; i < 4; ++i) {
        // The suffix is .png whatever extension path had.
        paths[i] = stem + "-" + std::string(kSplatLayerNames[i]) + ".png";
    }
    return paths;
}

void WriteSplatMaps(const std::string& path, const SplatInputs& inputs, const SplatRules& rules) {
    const uint32_t side = inputs.heights.size;
    std::vector<uint8_t> weights = SplatWeights(inputs, rules);
    const std::array<std::string, 4> layers = SplatLayerPaths(path);
    for (size_t layer = 0; layer < 4; ++layer) {
        std::vector<uint8_t> grey(weights.size() / 4);
        ArenaCrew::Within([&] {
            tbb::parallel_for(tbb::blocked_range<size_t>(0, grey.size(), size_t{1} << 16),
                              [&](const tbb::blocked_range<size_t>& pixels) {
                                  for (size_t i = pixels.begin(); i != pixels.end(); ++i) {
                                      grey[i] = weights[4 * i + layer];
                                  }
                              });
        });
        // An exception here ends the export with the remaining files unwritten.
        WriteMapPng(layers[layer], Picture(side, side, 1, std::move(grey), 255.0f));
    }
    // Last because it moves weights away, which the loop above still reads.
    WriteMapPng(path, Picture(side, side, 4, std::move(weights), 255.0f));
}
