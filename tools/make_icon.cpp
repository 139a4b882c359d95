// Writes the viewer's desktop icon: a small ridged landscape seen from above, lit from the upper
// left and coloured by height from water to snow.
//   make_icon path/to/hillscape.png
#include "Noise.h"
#include "PngFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
constexpr int kSide = 128;

struct Band {
    float upTo;
    std::array<float, 3> colour;
};
// Water, sand, grass, rock, snow.
constexpr std::array<Band, 5> kBands{{{0.28f, {0.15f, 0.35f, 0.65f}},
                                      {0.33f, {0.80f, 0.72f, 0.50f}},
                                      {0.58f, {0.30f, 0.58f, 0.22f}},
                                      {0.78f, {0.50f, 0.44f, 0.38f}},
                                      {1.01f, {0.95f, 0.95f, 0.97f}}}};

float Height(int x, int y) {
    const FractalParameters parameters{3, 5, 0.5f, 7};
    const float u = static_cast<float>(std::clamp(x, 0, kSide - 1)) / kSide;
    const float v = static_cast<float>(std::clamp(y, 0, kSide - 1)) / kSide;
    return RidgedNoise(u, v, parameters);
}

const std::array<float, 3>& ColourOf(float height) {
    return std::find_if(kBands.begin(), kBands.end(),
                        [height](const Band& band) { return height < band.upTo; })
        ->colour;
}

// Brightness of the slope at (x, y) under light from the upper left; flat ground gives 0.85.
float Light(int x, int y) {
    const float slope = (Height(x + 1, y + 1) - Height(x - 1, y - 1)) * 6.0f;
    return std::clamp(0.85f - slope, 0.35f, 1.15f);
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon path/to/icon.png\n");
        return 1;
    }
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t{kSide} * kSide * 3);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const float height = Height(x, y);
            const float light = height < kBands[0].upTo ? 1.0f : Light(x, y); // water stays flat
            for (float component : ColourOf(height)) {
                rgb.push_back(
                    static_cast<uint8_t>(std::clamp(component * light, 0.0f, 1.0f) * 255.0f + 0.5f));
            }
        }
    }
    if (!WriteRgbPng(argv[1], kSide, kSide, rgb)) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
