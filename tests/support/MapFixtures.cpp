/*
 * Computes its test inputs from the sample index alone, with no random generator, so repeated
 * calls give equal data and tests can compare results made from separate calls.
 */
#include "support/MapFixtures.h"

#include <cmath>

std::vector<float> HillyHeights(uint32_t side) {
    std::vector<float> heights(size_t{side} * side);
    for (size_t i = 0; i < heights.size(); ++i) {
        const float x = static_cast<float>(i % side) / side, y = static_cast<float>(i / side) / side;
        // The amplitudes 0.4 and 0.1 add up to 0.5, so heights stay within 0 to 1 apart from
        // rounding.
        heights[i] =
            0.5f + 0.4f * std::sin(23.0f * x) * std::cos(17.0f * y) + 0.1f * std::sin(200.0f * x * y);
    }
    return heights;
}

std::vector<float> FlowMask(size_t pixels) {
    std::vector<float> flow(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        flow[i] = static_cast<float>(i % 97);
    }
    return flow;
}

std::vector<float> DepositionMask(size_t pixels) {
    std::vector<float> deposition(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        deposition[i] = static_cast<float>(i % 13) * 0.01f;
    }
    return deposition;
}

namespace {
MipmappedTexture Texture(uint8_t shade) {
    std::vector<uint8_t> rgb(16 * 16 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) {
        // The brightest texture reaches 160 + 49 = 209, so the cast to a byte does not wrap.
        rgb[i] = static_cast<uint8_t>(shade + (i * 37) % 50);
    }
    return MipmappedTexture(Picture(16, 16, 3, std::move(rgb), 255.0f));
}
} // namespace

std::array<MipmappedTexture, 5> ShadedTextures() {
    return {Texture(0), Texture(40), Texture(80), Texture(120), Texture(160)};
}
