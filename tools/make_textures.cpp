// Writes the five terrain textures "water", "sand", "grass", "rock" and "snow", tileable RGB PNGs:
//   make_textures <output folder>
#include "Noise.h"
#include "PngFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Both width and height. The waves and fractal noise work in tile fractions, so a new size keeps
// their layout, while Grain works per pixel and its speckle shrinks relative to the tile.
constexpr int kSize = 512;
constexpr float kTwoPi = 6.2831853f;

struct Colour {
    float r, g, b;
};

// t is not clamped: 0 gives a, 1 gives b, and values outside that range extrapolate, so callers
// keep their weights within it.
Colour Mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour Scale(Colour c, float factor) {
    return {c.r * factor, c.g * factor, c.b * factor};
}

// One pixel of a tile: u, v in [0, 1) and its column and row.
struct Texel {
    float u, v;
    int j, i;
};

// Per-pixel speckle in [-1, 1]; pixel indices wrap with the tile, so it tiles too.
float Grain(const Texel& t, uint32_t seed) {
    // The low 16 bits of the hash run from 0 to 65535; dividing by 32767.5 gives 0 to 2, and
    // subtracting 1 centres that on zero.
    return static_cast<float>(LatticeHash(t.j, t.i, seed) & 0xffffu) / 32767.5f - 1.0f;
}

// Unsigned fractal noise in [0, 1].
float Fractal01(const Texel& t, int frequency, int octaves, float gain, uint32_t seed) {
    return std::clamp(0.5f + 0.5f * FractalNoise(t.u, t.v, {frequency, octaves, gain, seed}), 0.0f, 1.0f);
}

// A plane wave with whole wave numbers across the tile, so it wraps around.
float Wave(const Texel& t, int waveU, int waveV, float phase) {
    // The phase must tile as well, or a seam appears; callers pass multiples of FractalNoise,
    // which bend the wave crests.
    return std::sin(kTwoPi * (waveU * t.u + waveV * t.v) + phase);
}

Colour Water(const Texel& t) {
    float warp = 4.0f * FractalNoise(t.u, t.v, {3, 5, 0.5f, 101});
    // Dividing by 1.7, the sum of the two amplitudes, keeps ripples within [-1, 1].
    float ripples = (Wave(t, 5, 8, warp) + 0.7f * Wave(t, -9, 7, 1.3f * warp)) / 1.7f;
    float chop = FractalNoise(t.u, t.v, {16, 4, 0.5f, 102});
    float depth = Fractal01(t, 6, 5, 0.5f, 103);
    Colour deep{0.05f, 0.20f, 0.33f};
    Colour shallow{0.12f, 0.36f, 0.45f};
    Colour c = Mix(deep, shallow, 0.35f + 0.3f * depth);
    float glint = Smoothstep(0.3f, 0.9f, 0.5f * ripples + 0.6f * chop);
    return Mix(Scale(c, 0.92f + 0.1f * ripples), Colour{0.45f, 0.62f, 0.70f}, 0.18f * glint);
}

Colour Sand(const Texel& t) {
    float warp = 3.0f * FractalNoise(t.u, t.v, {3, 4, 0.5f, 201});
    float ripples = Wave(t, 17, 6, warp);
    float patches = Fractal01(t, 8, 6, 0.55f, 203);
    Colour light{0.86f, 0.78f, 0.58f};
    Colour dark{0.70f, 0.60f, 0.42f};
    Colour c = Mix(dark, light, patches);
    return Scale(c, 1.0f + 0.05f * ripples + 0.08f * Grain(t, 205));
}

Colour Grass(const Texel& t) {
    float patches = Fractal01(t, 8, 5, 0.5f, 301);
    // Same frequency as patches but another seed, so the straw areas do not simply follow the
    // bright ones.
    float dry = Smoothstep(0.5f, 0.8f, Fractal01(t, 8, 4, 0.5f, 303));
    float blades = Fractal01(t, 64, 3, 0.5f, 305);
    Colour lush{0.20f, 0.38f, 0.10f};
    Colour bright{0.34f, 0.52f, 0.16f};
    Colour straw{0.52f, 0.52f, 0.25f};
    Colour c = Mix(Mix(lush, bright, patches), straw, 0.3f * dry);
    return Scale(c, 0.8f + 0.4f * blades + 0.1f * Grain(t, 307));
}

Colour Rock(const Texel& t) {
    // Peaks at 1 where the noise crosses zero, which traces thin lines. The shade below darkens
    // them from 0.95 up, that is where the noise is within 0.05 of zero.
    float cracks = 1.0f - std::fabs(FractalNoise(t.u, t.v, {4, 4, 0.5f, 401}));
    // With waveU at 0 the bands depend on v alone, seven per tile, until the noise phase bends
    // them.
    float strata = Wave(t, 0, 7, 5.0f * FractalNoise(t.u, t.v, {2, 4, 0.5f, 403}));
    float tone = Fractal01(t, 8, 6, 0.55f, 405);
    float rough = FractalNoise(t.u, t.v, {16, 5, 0.6f, 406});
    Colour grey{0.45f, 0.43f, 0.41f};
    Colour brown{0.52f, 0.43f, 0.34f};
    Colour c = Mix(grey, brown, tone);
    float shade = 0.9f + 0.05f * strata + 0.2f * rough + 0.08f * Grain(t, 407) -
                  0.3f * Smoothstep(0.95f, 0.995f, cracks);
    return Scale(c, shade);
}

Colour Snow(const Texel& t) {
    float drifts = Fractal01(t, 8, 6, 0.5f, 501);
    Colour white{0.96f, 0.97f, 0.99f};
    Colour shadow{0.84f, 0.88f, 0.94f};
    Colour c = Mix(shadow, white, Smoothstep(0.3f, 0.7f, drifts));
    // Grain spans 2 units, so the top 0.015 picks about 0.75% of the pixels if the hash is even.
    float sparkle = Grain(t, 503) > 0.985f ? 0.05f : 0.0f;
    return Scale(c, 0.97f + 0.03f * Grain(t, 505) + sparkle);
}

struct Texture {
    const char* name;
    Colour (*colour)(const Texel&);
};

// Calls colour once per pixel and returns tightly packed RGB rows, three bytes per pixel with no
// padding.
std::vector<uint8_t> Render(Colour (*colour)(const Texel&)) {
    std::vector<uint8_t> rgb(static_cast<size_t>(kSize) * kSize * 3);
    auto byte = [](float value) {
        // Shading can push a channel past 1, as Snow's sparkle does. Without the clamp, 1.05 would
        // round to 268 and wrap to 12, a dark dot instead of a bright one.
        return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    };
    for (int i = 0; i < kSize; ++i) {
        for (int j = 0; j < kSize; ++j) {
            // u and v stop at 511/512, so the last column and row do not repeat the first when
            // tiles sit side by side.
            Colour c = colour({static_cast<float>(j) / kSize, static_cast<float>(i) / kSize, j, i});
            uint8_t* out = &rgb[(static_cast<size_t>(i) * kSize + j) * 3];
            out[0] = byte(c.r);
            out[1] = byte(c.g);
            out[2] = byte(c.b);
        }
    }
    return rgb;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_textures <output folder>\n");
        return 2;
    }
    const Texture textures[] = {
        {"water", Water}, {"sand", Sand}, {"grass", Grass}, {"rock", Rock}, {"snow", Snow}};
    // Stops at the first failed write with exit code 1, leaving earlier textures in place; wrong
    // usage returns 2.
    for (const Texture& texture : textures) {
        std::string path = std::string(argv[1]) + "/" + texture.name + ".png";
        if (!WriteRgbPng(path, kSize, kSize, Render(texture.colour))) {
            std::fprintf(stderr, "make_textures: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
