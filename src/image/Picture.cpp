#include "image/Picture.h"

#include <algorithm>
#include <cmath>

Picture::Picture(uint32_t width, uint32_t height, int channels, Components components, float componentMax)
    : width_(width), height_(height), channels_(channels), components_(std::move(components)),
      componentMax_(componentMax) {}

float Picture::component(size_t pixel, int channel) const {
    const size_t index = pixel * channels_ + channel;
    return std::visit([&](const auto& values) { return values[index] / componentMax_; }, components_);
}

std::vector<uint8_t> Picture::rgba8() const {
    std::vector<uint8_t> rgba(pixelCount() * 4);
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
