/*
 * Builds every smaller level by halving the level just made, so the caller's picture is read only
 * for the first one. The loop goes on until both sides are 1, which lets a long, thin picture keep
 * shrinking along one side after the other has reached 1.
 */
#include "image/MipmapChain.h"

#include <algorithm>

namespace {

// Each texel is the rounded mean of the 2 x 2 above it; along a side of 1 the one texel counts twice.
MipmapLevel Halved(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
    MipmapLevel level{std::max(width / 2, 1u), std::max(height / 2, 1u), {}};
    level.rgba.resize(size_t{level.width} * level.height * 4);
    const auto at = [&](uint32_t x, uint32_t y) {
        // The clamp acts only on a side of 1. An odd side loses its last texel: a width of 5 gives
        // 2, made from columns 0 to 3.
        return rgba.data() + (size_t{std::min(y, height - 1)} * width + std::min(x, width - 1)) * 4;
    };
    uint8_t* out = level.rgba.data();
    for (uint32_t y = 0; y < level.height; ++y) {
        for (uint32_t x = 0; x < level.width; ++x) {
            const uint8_t* corners[4] = {at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1),
                                         at(2 * x + 1, 2 * y + 1)};
            for (size_t channel = 0; channel < 4; ++channel, ++out) {
                // Adding 2 before the division rounds halves up: a sum of 5 gives 1, a sum of 6
                // gives 2.
                const unsigned sum =
                    corners[0][channel] + corners[1][channel] + corners[2][channel] + corners[3][channel];
                *out = static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    }
    return level;
}

} // namespace

std::vector<MipmapLevel> MipmapChain(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
    std::vector<MipmapLevel> chain;
    while (width > 1 || height > 1) {
        // Halved finishes its level before push_back can move the chain's elements, so the
        // reference to the last level holds while it is read.
        chain.push_back(Halved(width, height, chain.empty() ? rgba : chain.back().rgba));
        width = chain.back().width;
        height = chain.back().height;
    }
    return chain;
}
