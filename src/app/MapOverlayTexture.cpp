/*
 * Computes the corner overlay's image in memory and uploads it when the request changes. A call to
 * update compares the wanted map, rules and revision with those last uploaded, and on a difference
 * has pixels build the image. Three-component sources gain an alpha, while splat weights are
 * blended into colours in parallel. The decoded colour textures and the record of what is shown
 * last from call to call.
 */
#include "app/MapOverlayTexture.h"

#include "app/ColourMapTextures.h"
#include "engine/FatalError.h"
#include "engine/GLResources.h"
#include "terrain/ArenaCrew.h"
#include "terrain/ColourMapExport.h"
#include "terrain/ExportError.h"
#include "terrain/NormalMapExport.h"

#include <tbb/parallel_for.h>

namespace {

// Grass, rock, snow and sediment as the overlay paints them, in the order of SplatLayer.
constexpr std::array<std::array<uint32_t, 3>, 4> kLayerColours = {
    {{76, 140, 51}, {128, 122, 115}, {245, 245, 250}, {166, 120, 70}}};

// Each pixel the layers' colours by their weights, which add up to 255.
std::vector<uint8_t> SplatColours(const std::vector<uint8_t>& weights) {
    std::vector<uint8_t> rgba(weights.size());
    ArenaCrew::Within([&] {
        // Each pass writes just its own four bytes, so the passes need no lock and may run in any
        // order.
        tbb::parallel_for(size_t{0}, weights.size() / 4, [&](size_t i) {
            for (size_t channel = 0; channel < 3; ++channel) {
                uint32_t sum = 0;
                for (size_t layer = 0; layer < 4; ++layer) {
                    sum += weights[4 * i + layer] * kLayerColours[layer][channel];
                }
                // Adding 127 rounds to nearest: weights of 128 grass and 127 rock sum to 25984 in
                // red, which gives 102 here and would be cut to 101 without it.
                rgba[4 * i + channel] = static_cast<uint8_t>((sum + 127) / 255);
            }
            rgba[4 * i + 3] = 255;
        });
    });
    return rgba;
}

template <class Component> std::vector<uint8_t> Opaque(const std::vector<Component>& rgb) {
    std::vector<uint8_t> rgba(rgb.size() / 3 * 4, 255);
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
        for (size_t channel = 0; channel < 3; ++channel) {
            // The cast keeps the low eight bits, so wider components must already lie in 0 to 255.
            rgba[4 * i + channel] = static_cast<uint8_t>(rgb[3 * i + channel]);
        }
    }
    return rgba;
}

} // namespace

std::vector<uint8_t> MapOverlayTexture::pixels(MapOverlay choice, const SplatInputs& terrain,
                                               const SplatRules& rules) {
    switch (choice) {
    case MapOverlay::normals:
        return Opaque(NormalMapComponents(terrain.heights, terrain.mesh, NormalMapFormat{}));
    case MapOverlay::colours:
        if (!colourTextures_) {
            try {
                colourTextures_ = LoadColourMapTextures("the colour map overlay");
            } catch (const ExportError& error) {
                FatalError("Error: %s\n", error.what());
            }
        }
        return Opaque(ColourMapPixels(terrain.heights, terrain.mesh, *colourTextures_));
    case MapOverlay::splat:
    case MapOverlay::off:
        break;
    }
    return SplatColours(SplatWeights(terrain, rules));
}

void MapOverlayTexture::update(MapOverlay choice, const SplatInputs& terrain, const SplatRules& rules,
                               uint64_t revision) {
    const Shown wanted{choice, rules, revision};
    // The terrain itself is not compared, so a caller that changes it has to pass another
    // revision.
    if (choice == MapOverlay::off || shown_ == wanted) {
        return;
    }
    UploadRgba8(texture_, static_cast<GLsizei>(terrain.heights.size), pixels(choice, terrain, rules));
    // Recorded after the upload, so that if pixels throws, the next call tries again.
    shown_ = wanted;
}
