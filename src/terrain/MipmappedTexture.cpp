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
    for (size_t i = 0; i < picture.pixelCount(); ++i) {
        for (size_t c = 0; c < 3; ++c) {
            base.rgb[3 * i + c] = static_cast<float>(rgba[4 * i + c]) / 255.0f;
        }
    }
    levels_.push_back(std::move(base));
    while (levels_.back().width > 1 || levels_.back().height > 1) {
        const Level& from = levels_.back();
        Level next{std::max(1u, from.width / 2), std::max(1u, from.height / 2), {}};
        next.rgb.resize(size_t{next.width} * next.height * 3);
        for (uint32_t y = 0; y < next.height; ++y) {
            for (uint32_t x = 0; x < next.width; ++x) {
                for (size_t c = 0; c < 3; ++c) {
                    float sum = 0.0f;
                    for (uint32_t dy = 0; dy < 2; ++dy) {
                        for (uint32_t dx = 0; dx < 2; ++dx) {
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
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const float tx = x - fx;
    const float ty = y - fy;
    auto wrap = [](float i, uint32_t n) {
        const auto m = static_cast<int64_t>(n);
        return static_cast<uint32_t>(((static_cast<int64_t>(i) % m) + m) % m);
    };
    const uint32_t x0 = wrap(fx, level.width);
    const uint32_t x1 = wrap(fx + 1.0f, level.width);
    const uint32_t y0 = wrap(fy, level.height);
    const uint32_t y1 = wrap(fy + 1.0f, level.height);
    Rgb result{};
    for (size_t c = 0; c < 3; ++c) {
        auto texel = [&](uint32_t tx0, uint32_t ty0) {
            return level.rgb[(size_t{ty0} * level.width + tx0) * 3 + c];
        };
        const float top = texel(x0, y0) + (texel(x1, y0) - texel(x0, y0)) * tx;
        const float bottom = texel(x0, y1) + (texel(x1, y1) - texel(x0, y1)) * tx;
        result[c] = top + (bottom - top) * ty;
    }
    return result;
}

std::array<float, 3> MipmappedTexture::read(float u, float v, float texelsPerPixel) const {
    const float lod =
        std::clamp(std::log2(std::max(texelsPerPixel, 1.0f)), 0.0f, static_cast<float>(levels_.size() - 1));
    const auto lower = static_cast<size_t>(std::floor(lod));
    const size_t upper = std::min(lower + 1, levels_.size() - 1);
    const float t = lod - static_cast<float>(lower);
    auto at = [&](size_t index) {
        const float scale =
            static_cast<float>(levels_[index].width) / static_cast<float>(levels_.front().width);
        return bilinear(levels_[index], u * scale, v * scale);
    };
    const Rgb a = at(lower);
    return t > 0.0f ? Mix(a, at(upper), t) : a;
}
