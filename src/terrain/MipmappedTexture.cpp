/*
 * Turns a picture into a chain of float RGB levels, each half the size of the one before down to 1
 * x 1, and reads blended colours from it. A caller first gets a footprint for its pixel size, then
 * passes it to read, which samples one or two levels and mixes them. The footprint holds indices
 * into this texture's own chain, so it fits only textures with the same level sizes.
 */
#include "terrain/MipmappedTexture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

using Rgb = std::array<float, 3>;

Rgb Mix(const Rgb& a, const Rgb& b, float t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

} // namespace

MipmappedTexture::MipmappedTexture(const Picture& picture) {
    if (picture.width() == 0 || picture.height() == 0) {
        throw std::invalid_argument("a texture needs pixels");
    }
    const std::vector<uint8_t> rgba = picture.rgba8();
    Level base{picture.width(), picture.height(), {}};
    base.rgb.resize(picture.pixelCount() * 3);
    // The picture gives four bytes a pixel; alpha is dropped and 0 to 255 becomes 0 to 1.
    for (size_t i = 0; i < picture.pixelCount(); ++i) {
        for (size_t c = 0; c < 3; ++c) {
            base.rgb[3 * i + c] = static_cast<float>(rgba[4 * i + c]) / 255.0f;
        }
    }
    levels_.push_back(std::move(base));
    while (levels_.back().width > 1 || levels_.back().height > 1) {
        // This reference points into levels_, and the push_back below may move the levels, so it
        // must not be used after that.
        const Level& from = levels_.back();
        // Each side halves rounding down but stops at 1, so an 8 x 2 level is followed by 4 x 1, 2
        // x 1 and 1 x 1.
        Level next{std::max(1u, from.width / 2), std::max(1u, from.height / 2), {}};
        next.rgb.resize(size_t{next.width} * next.height * 3);
        for (uint32_t y = 0; y < next.height; ++y) {
            for (uint32_t x = 0; x < next.width; ++x) {
                for (size_t c = 0; c < 3; ++c) {
                    float sum = 0.0f;
                    for (uint32_t dy = 0; dy < 2; ++dy) {
                        for (uint32_t dx = 0; dx < 2; ++dx) {
                            // The clamp acts only on a side of one texel, where both taps read
                            // that same texel.
                            const uint32_t sx = std::min(2 * x + dx, from.width - 1);
                            const uint32_t sy = std::min(2 * y + dy, from.height - 1);
                            sum += from.rgb[(size_t{sy} * from.width + sx) * 3 + c];
                        }
                    }
                    next.rgb[(size_t{y} * next.width + x) * 3 + c] = sum * 0.25f;
                }
            }
        }
        levels_.push_back(std::move(next));
    }
}

std::array<float, 3> MipmappedTexture::bilinear(const Level& level, float u, float v) const {
    // u, v in texels of this level; texel centres at half-integers, repeating.
    const float x = u - 0.5f;
    const float y = v - 0.5f;
    // At u = 0.25 in a level 4 wide, x is -0.25, so fx is -1 and tx 0.75: a quarter of texel 3 and
    // three quarters of texel 0.
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const float tx = x - fx;
    const float ty = y - fy;
    // A power-of-two side (every level of the terrain's textures) wraps with a mask, not a division.
    auto wrap = [](float i, uint32_t n) {
        const auto m = static_cast<int64_t>(n);
        if ((n & (n - 1)) == 0) {
            return static_cast<uint32_t>(static_cast<int64_t>(i) & (m - 1));
        }
        // The remainder of a negative number is negative in C++, hence the second step: -1 in 5
        // gives -1, then 4.
        return static_cast<uint32_t>(((static_cast<int64_t>(i) % m) + m) % m);
    };
    auto next = [](uint32_t i, uint32_t n) { return i + 1 == n ? 0 : i + 1; };
    const uint32_t x0 = wrap(fx, level.width);
    const uint32_t x1 = next(x0, level.width);
    const uint32_t y0 = wrap(fy, level.height);
    const uint32_t y1 = next(y0, level.height);
    const float* t00 = &level.rgb[(size_t{y0} * level.width + x0) * 3];
    const float* t10 = &level.rgb[(size_t{y0} * level.width + x1) * 3];
    const float* t01 = &level.rgb[(size_t{y1} * level.width + x0) * 3];
    const float* t11 = &level.rgb[(size_t{y1} * level.width + x1) * 3];
    Rgb result{};
    for (size_t c = 0; c < 3; ++c) {
        const float top = t00[c] + (t10[c] - t00[c]) * tx;
        const float bottom = t01[c] + (t11[c] - t01[c]) * tx;
        result[c] = top + (bottom - top) * ty;
    }
    return result;
}

MipmappedTexture::Footprint MipmappedTexture::footprint(float texelsPerPixel) const {
    // Below one texel a pixel the maximum holds the level at 0. With 6 texels, log2 is about 2.58:
    // levels 2 and 3, blend 0.58, if the chain is that long.
    const float lod =
        std::clamp(std::log2(std::max(texelsPerPixel, 1.0f)), 0.0f, static_cast<float>(levels_.size() - 1));
    const auto lower = static_cast<size_t>(std::floor(lod));
    // On the last level both indices are equal and the blend is 0.
    const size_t upper = std::min(lower + 1, levels_.size() - 1);
    auto scale = [&](size_t index) {
        return static_cast<float>(levels_[index].width) / static_cast<float>(levels_.front().width);
    };
    return {lower, upper, lod - static_cast<float>(lower), scale(lower), scale(upper)};
}

std::array<float, 3> MipmappedTexture::read(float u, float v, const Footprint& footprint) const {
    const Rgb a = bilinear(levels_[footprint.lower], u * footprint.lowerScale, v * footprint.lowerScale);
    // A blend of 0 skips the second level's four texel reads.
    return footprint.blend > 0.0f
               ? Mix(a,
                     bilinear(levels_[footprint.upper], u * footprint.upperScale, v * footprint.upperScale),
                     footprint.blend)
               : a;
}
