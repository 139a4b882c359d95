/*
 * Computes a colour for each height sample and writes the picture as a PNG. ColourMapPixels walks
 * the surface rows, taking heights and normals from SurfaceRows, and ColourPixel turns each sample
 * into a colour by blending land layers and then water over them. What depends only on the row,
 * the column or the cell size is worked out once outside the inner loop.
 */
#include "terrain/ColourMapExport.h"

#include "image/Picture.h"
#include "terrain/MapComponent.h"
#include "terrain/MapPng.h"
#include "terrain/SurfaceRows.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

using Rgb = std::array<float, 3>;

// 0 up to edge0, 1 from edge1 on, with a level start and end: a quarter of the way gives 0.156,
// halfway 0.5. The edges must differ, as their difference is the divisor.
float SmoothStep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

Rgb Mix(const Rgb& a, const Rgb& b, float t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

void AddWeighted(Rgb& sum, const Rgb& colour, float weight) {
    for (size_t i = 0; i < 3; ++i) {
        sum[i] += weight * colour[i];
    }
}

// The values index both the textures passed in and ColourPixel::reads, so their order must stay
// that of kTerrainTextureNames.
enum Texture { kWater, kSand, kGrass, kRock, kSnow };
constexpr float kLandRepeat = 12.0f;
constexpr float kWaterRepeat = 40.0f;

// A texture with the footprint of one map pixel, which is the same all over the map.
struct TextureRead {
    const MipmappedTexture* texture;
    // Must stay declared before footprint, whose initialiser uses it. A texture 1024 texels wide
    // repeating every 12 units has 85.3 texels per unit, so a pixel covering 0.1 units spans 8.5
    // texels.
    float texelsPerUnit;
    MipmappedTexture::Footprint footprint;

    TextureRead(const MipmappedTexture& t, float repeat, float groundPerPixel)
        : texture(&t), texelsPerUnit(static_cast<float>(t.side()) / repeat),
          footprint(t.footprint(groundPerPixel * texelsPerUnit)) {}
    Rgb at(float x, float z) const { return texture->read(x * texelsPerUnit, z * texelsPerUnit, footprint); }
};

struct ColourPixel {
    std::array<TextureRead, 5> reads;

    ColourPixel(const std::array<MipmappedTexture, 5>& textures, float groundPerPixel)
        : reads{TextureRead(textures[kWater], kWaterRepeat, groundPerPixel),
                TextureRead(textures[kSand], kLandRepeat, groundPerPixel),
                TextureRead(textures[kGrass], kLandRepeat, groundPerPixel),
                TextureRead(textures[kRock], kLandRepeat, groundPerPixel),
                TextureRead(textures[kSnow], kLandRepeat, groundPerPixel)} {}

    // terrain.frag's terrainColour.
    Rgb land(float x, float z, float height, float upness, float waterHeight, float variation) const {
        const float raised = height + 0.15f * variation;
        // 0 on level ground, 1 on a vertical face.
        const float steep = 1.0f - upness;
        const float grass = SmoothStep(0.008f, 0.025f, height + 0.02f * variation - waterHeight);
        // Height or slope alone is enough for rock: on low ground an upness of 0.7 gives steep 0.3
        // and so a rock share of 0.42.
        const float rock = std::max(SmoothStep(0.50f, 0.70f, raised), SmoothStep(0.22f, 0.40f, steep));
        const float snow = SmoothStep(0.66f, 0.76f, raised) * (1.0f - SmoothStep(0.35f, 0.55f, steep));
        // Each layer covers those before it, so the weights sum to 1 whatever the three shares
        // are: grass 0.5, rock 0.2 and no snow give 0.4, 0.4, 0.2 and 0. Their order must match
        // layers below.
        const float weights[] = {(1.0f - grass) * (1.0f - rock) * (1.0f - snow),
                                 grass * (1.0f - rock) * (1.0f - snow), rock * (1.0f - snow), snow};
        const Texture layers[] = {kSand, kGrass, kRock, kSnow};
        Rgb colour{0.0f, 0.0f, 0.0f};
        for (size_t i = 0; i < 4; ++i) {
            if (weights[i] > 0.0f) {
                AddWeighted(colour, reads[layers[i]].at(x, z), weights[i]);
            }
        }
        // variation lies within -0.5 to 0.5, so shade runs from 0.7 to 1.1 and a bright colour can
        // pass 1.
        const float shade = 0.9f + 0.4f * variation;
        return {colour[0] * shade, colour[1] * shade, colour[2] * shade};
    }

    // The slow variation's inner waves are sin(z x 0.029) (1.7 of it) for a row and sin(x x 0.033)
    // (1.3 of it) for a column, so each is found once.
    Rgb at(float x, float z, float rowWave, float columnWave, float height, float upness,
           float waterHeight) const {
        const float variation = 0.25f * (std::sin(x * 0.043f + rowWave) + std::sin(z * 0.051f + columnWave));
        // With the water at 0.3, ground up to 0.296 is all water, 0.299 is half water and 0.302 is
        // dry.
        const float water = 1.0f - SmoothStep(waterHeight - 0.004f, waterHeight + 0.002f, height);
        Rgb colour{0.0f, 0.0f, 0.0f};
        // Under full water the land is not read; colour stays black, and Mix with a weight of 1
        // leaves none of it.
        if (water < 1.0f) {
            colour = land(x, z, height, upness, waterHeight, variation);
        }
        if (water > 0.0f) {
            // The sea darkens with depth down to half its brightness at 0.25 below the surface; at
            // 0.125 below, the factor is 0.75.
            const float depth = std::clamp((waterHeight - height) * 4.0f, 0.0f, 1.0f);
            const Rgb sea = reads[kWater].at(x, z);
            colour = Mix(colour,
                         {sea[0] * (1.0f - 0.5f * depth), sea[1] * (1.0f - 0.5f * depth),
                          sea[2] * (1.0f - 0.5f * depth)},
                         water);
        }
        return colour;
    }
};

float Ground(uint32_t index, float cellSize) {
    return -kGroundHalfExtent + static_cast<float>(index) * cellSize;
}

} // namespace

std::vector<uint8_t> ColourMapPixels(const HeightMapView& map, const MeshSettings& settings,
                                     const std::array<MipmappedTexture, 5>& textures) {
    const SurfaceRows prototype(map, settings);
    const uint32_t side = map.size;
    const float cellSize = prototype.cellSize();
    // One pixel spans one cell, so a single ColourPixel with fixed footprints serves the whole
    // map. It points into textures, which must outlive it.
    const ColourPixel pixel(textures, cellSize);
    std::vector<float> columnWaves(side);
    for (uint32_t column = 0; column < side; ++column) {
        columnWaves[column] = 1.3f * std::sin(Ground(column, cellSize) * 0.033f);
    }
    // Widened before multiplying: a side of 40000 needs 4.8 billion bytes, more than 32 bits can
    // count.
    std::vector<uint8_t> rgb(size_t{side} * side * 3);
    prototype.visitEveryRow([&](uint32_t row, const SurfaceRows& surface) {
        const float* heights = surface.heights().data();
        const glm::vec3* normals = surface.normals().data();
        const float z = Ground(row, cellSize);
        const float rowWave = 1.7f * std::sin(z * 0.029f);
        // Each row writes only its own side * 3 bytes, so the order of the visits does not affect
        // the picture. With a side of 4, row 2 starts at byte 24.
        uint8_t* out = rgb.data() + size_t{row} * side * 3;
        for (uint32_t column = 0; column < side; ++column) {
            const Rgb colour = pixel.at(Ground(column, cellSize), z, rowWave, columnWaves[column],
                                        heights[column], normals[column].y, settings.waterHeight);
            for (size_t i = 0; i < 3; ++i) {
                // Clamped before scaling, since a shaded component of 1.1 would come to 280.5 and
                // not fit a byte.
                out[3 * column + i] = RoundedComponent<uint8_t>(std::clamp(colour[i], 0.0f, 1.0f) * 255.0f);
            }
        }
    });
    return rgb;
}

void WriteColourMap(const std::string& path, const HeightMapView& map, const MeshSettings& settings,
                    const std::array<MipmappedTexture, 5>& textures) {
    // The pixels are all computed before WriteMapPng is called, so an exception while colouring
    // comes before any writing to path.
    WriteMapPng(path, Picture(map.size, map.size, 3, ColourMapPixels(map, settings, textures), 255.0f));
}
