/*
 * Turns stored components of three possible types into fractions of full intensity or into RGBA
 * bytes. The byte conversion copies 8-bit samples of full range and sends all others through the
 * fractional reading, so a change to the channel order has to be made on both paths.
 */
#include "image/Picture.h"

#include <algorithm>
#include <cmath>

Picture::Picture(uint32_t width, uint32_t height, int channels, Components components, float componentMax)
    : width_(width), height_(height), channels_(channels), components_(std::move(components)),
      componentMax_(componentMax) {}

float Picture::component(size_t pixel, int channel) const {
    // A pixel's channels lie side by side: channel 1 of pixel 2 in an RGB picture is at index 7.
    // The caller keeps both arguments in range.
    const size_t index = pixel * channels_ + channel;
    return std::visit([&](const auto& values) { return values[index] / componentMax_; }, components_);
}

namespace {
// The textures' common case, 8-bit components of full range: the bytes as they are, without the
// per-component conversion through float (a tenth of the start-up for the five terrain textures).
std::vector<uint8_t> Rgba8FromBytes(const std::vector<uint8_t>& bytes, int channels, size_t pixelCount) {
    std::vector<uint8_t> rgba(pixelCount * 4);
    const bool colour = channels >= 3;
    const bool alpha = channels == 2 || channels == 4;
    for (size_t i = 0; i < pixelCount; ++i) {
        const uint8_t* in = bytes.data() + i * static_cast<size_t>(channels);
        uint8_t* out = rgba.data() + 4 * i;
        out[0] = in[0];
        out[1] = in[colour ? 1 : 0];
        out[2] = in[colour ? 2 : 0];
        // Alpha is the last channel in both layouts that have it, at index 1 or 3.
        out[3] = alpha ? in[channels - 1] : 255;
    }
    return rgba;
}
} // namespace

std::vector<uint8_t> Picture::rgba8() const {
    // The maximum matters as much as the type: in a PGM with a maximum of 100, a stored 50 has to
    // become 128, so its bytes cannot be copied.
    if (const auto* bytes = std::get_if<std::vector<uint8_t>>(&components_);
        bytes && componentMax_ == 255.0f) {
        return Rgba8FromBytes(*bytes, channels_, pixelCount());
    }
    std::vector<uint8_t> rgba(pixelCount() * 4);
    // A step of 0 makes red, green and blue all read channel 0.
    const int colourStep = hasColour() ? 1 : 0;
    const int alphaChannel = channels_ - 1;
    auto byte = [](float value) {
        return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    };
    for (size_t i = 0; i < pixelCount(); ++i) {
        uint8_t* out = rgba.data() + 4 * i;
        for (int c = 0; c < 3; ++c) {
            out[c] = byte(component(i, c * colourStep));
        }
        out[3] = hasAlpha() ? byte(component(i, alphaChannel)) : 255;
    }
    return rgba;
}
