#include "terrain/HeightMapResampling.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// The input samples one output sample reads along one axis, with their normalised weights.
struct Taps {
    uint32_t first = 0;
    std::vector<float> weights;
};

// Beyond an edge the map is continued by point reflection through the edge sample (the sample at
// -i is 2 s[0] - s[i]), so planes and the corners' heights survive shrinking; a tap there adds
// twice its weight to the edge sample and takes it once from the mirrored one.
std::vector<Taps> TentTaps(uint32_t from, uint32_t to) {
    const double ratio = to > 1 ? static_cast<double>(from - 1) / static_cast<double>(to - 1) : 0.0;
    const double radius = std::max(1.0, ratio);
    const auto last = static_cast<int64_t>(from) - 1;
    std::vector<Taps> taps(to);
    for (uint32_t k = 0; k < to; ++k) {
        const double centre = static_cast<double>(k) * ratio;
        const auto low = static_cast<int64_t>(std::floor(centre - radius) + 1.0);
        const auto high = static_cast<int64_t>(std::ceil(centre + radius) - 1.0);
        // The mirrored samples lie inside the window of those read directly.
        const int64_t first = std::clamp<int64_t>(low, 0, last);
        const int64_t end = std::clamp<int64_t>(high, 0, last);
        std::vector<double> weights(static_cast<size_t>(end - first + 1), 0.0);
        auto add = [&](int64_t i, double weight) {
            weights[static_cast<size_t>(std::clamp(i, first, end) - first)] += weight;
        };
        double sum = 0.0;
        for (int64_t i = low; i <= high; ++i) {
            const double weight = std::max(0.0, 1.0 - std::abs(static_cast<double>(i) - centre) / radius);
            sum += weight;
            if (i < 0) {
                add(0, 2.0 * weight);
                add(-i, -weight);
            } else if (i > last) {
                add(last, 2.0 * weight);
                add(2 * last - i, -weight);
            } else {
                add(i, weight);
            }
        }
        taps[k].first = static_cast<uint32_t>(first);
        for (double weight : weights) {
            taps[k].weights.push_back(static_cast<float>(weight / sum));
        }
    }
    return taps;
}

} // namespace

std::vector<float> ResampleHeightMap(const HeightMapView& map, uint16_t side) {
    const uint32_t from = map.size;
    if (from == 0 || side == 0 || map.samples.size() != size_t{from} * from) {
        throw std::invalid_argument("resampling needs a square height map and a side");
    }
    if (side == from) {
        return {map.samples.begin(), map.samples.end()};
    }
    const std::vector<Taps> taps = TentTaps(from, side);
    // Rows first into an intermediate of `from` rows by `side` columns, then the columns.
    std::vector<float> wide(size_t{from} * side);
    for (uint32_t row = 0; row < from; ++row) {
        const float* in = map.samples.data() + size_t{row} * from;
        float* out = wide.data() + size_t{row} * side;
        for (uint32_t k = 0; k < side; ++k) {
            float value = 0.0f;
            for (size_t t = 0; t < taps[k].weights.size(); ++t) {
                value += taps[k].weights[t] * in[taps[k].first + t];
            }
            out[k] = value;
        }
    }
    std::vector<float> result(size_t{side} * side, 0.0f);
    for (uint32_t k = 0; k < side; ++k) {
        float* out = result.data() + size_t{k} * side;
        for (size_t t = 0; t < taps[k].weights.size(); ++t) {
            const float weight = taps[k].weights[t];
            const float* in = wide.data() + size_t{taps[k].first + t} * side;
            for (uint32_t column = 0; column < side; ++column) {
                out[column] += weight * in[column];
            }
        }
    }
    return result;
}
