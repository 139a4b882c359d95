#include "terrain/SplatMapExport.h"

#include "image/Picture.h"
#include "terrain/MapPng.h"
#include "terrain/SurfaceSampler.h"

#include <glm/geometric.hpp>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

constexpr float kDegreesPerRadian = 57.29578f;

float SmoothStep(float edge0, float edge1, float x) {
    if (edge1 <= edge0) {
        return x < edge0 ? 0.0f : 1.0f;
    }
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// How far x lies inside range, blended over softness x scale at each inner end.
float Inside(const LayerRange& range, const LayerRange& scale, float softness, float x) {
    const float blend = 0.5f * softness * (scale.max - scale.min);
    const float above = range.min <= scale.min ? 1.0f : SmoothStep(range.min - blend, range.min + blend, x);
    const float below =
        range.max >= scale.max ? 1.0f : 1.0f - SmoothStep(range.max - blend, range.max + blend, x);
    return above * below;
}

struct PixelFacts {
    float height;
    float slope;
    float flow;
    float deposition;
};

float Membership(const LayerRule& rule, const PixelFacts& facts) {
    const std::array<float, 4> values = {facts.height, facts.slope, facts.flow, facts.deposition};
    float inside = 1.0f;
    for (LayerQuantity quantity : kLayerQuantities) {
        inside *= Inside(RangeOf(rule, quantity), ScaleOf(quantity), rule.softness,
                         values[static_cast<size_t>(quantity)]);
    }
    return inside;
}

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
    for (; total < 255; ++total) {
        const auto largest =
            static_cast<size_t>(std::max_element(fractions.begin(), fractions.end()) - fractions.begin());
        ++bytes[largest];
        fractions[largest] = -1.0f;
    }
    return bytes;
}

// The mask's value over its largest, 0 for no mask.
class Normalised {
  public:
    explicit Normalised(std::span<const float> mask) : mask_(mask) {
        const float largest = mask.empty() ? 0.0f : *std::max_element(mask.begin(), mask.end());
        scale_ = largest > 0.0f ? 1.0f / largest : 0.0f;
    }
    float operator[](size_t i) const { return mask_.empty() ? 0.0f : mask_[i] * scale_; }

  private:
    std::span<const float> mask_;
    float scale_ = 0.0f;
};

} // namespace

std::vector<uint8_t> SplatWeights(const SplatInputs& inputs, const SplatRules& rules) {
    const uint32_t side = inputs.heights.size;
    const size_t pixels = size_t{side} * side;
    if ((!inputs.flow.empty() && inputs.flow.size() != pixels) ||
        (!inputs.deposition.empty() && inputs.deposition.size() != pixels)) {
        throw std::invalid_argument("the erosion's masks differ from the height map in size");
    }
    const SurfaceSampler sampler(inputs.heights, inputs.mesh);
    const Normalised flow(inputs.flow);
    const Normalised deposition(inputs.deposition);
    std::vector<uint8_t> weights(pixels * 4);
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, side), [&](const tbb::blocked_range<uint32_t>& rows) {
        for (uint32_t row = rows.begin(); row != rows.end(); ++row) {
            for (uint32_t column = 0; column < side; ++column) {
                const size_t i = size_t{row} * side + column;
                const int r = static_cast<int>(row);
                const int c = static_cast<int>(column);
                const float up = std::clamp(sampler.normal(r, c).y, -1.0f, 1.0f);
                const PixelFacts facts{sampler.height(r, c), std::acos(up) * kDegreesPerRadian, flow[i],
                                       deposition[i]};
                const float snow = Membership(rules.snow, facts);
                const float rock = Membership(rules.rock, facts) * (1.0f - snow);
                const float sediment = Membership(rules.sediment, facts) * (1.0f - snow - rock);
                const std::array<uint8_t, 4> bytes =
                    Quantised({1.0f - snow - rock - sediment, rock, snow, sediment});
                std::copy(bytes.begin(), bytes.end(), weights.begin() + static_cast<ptrdiff_t>(4 * i));
            }
        }
    });
    return weights;
}

std::array<std::string, 4> SplatLayerPaths(const std::string& path) {
    const std::filesystem::path file(path);
    const std::string stem = (file.parent_path() / file.stem()).string();
    std::array<std::string, 4> paths;
    for (size_t i = 0; i < 4; ++i) {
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
        tbb::parallel_for(tbb::blocked_range<size_t>(0, grey.size(), size_t{1} << 16),
                          [&](const tbb::blocked_range<size_t>& pixels) {
                              for (size_t i = pixels.begin(); i != pixels.end(); ++i) {
                                  grey[i] = weights[4 * i + layer];
                              }
                          });
        WriteMapPng(layers[layer], Picture(side, side, 1, std::move(grey), 255.0f));
    }
    WriteMapPng(path, Picture(side, side, 4, std::move(weights), 255.0f));
}
