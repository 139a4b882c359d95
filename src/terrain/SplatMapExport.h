#pragma once
// Splat (weight) maps of the four layers (SplatRules.h) at the height map's side: one RGBA 8-bit PNG
// (red grass, green rock, blue snow, alpha sediment) and one 8-bit grey PNG per layer beside it for
// engines that import a file per layer ("terrain.png" gets "terrain-grass.png" ... ). The four
// weights of a pixel add up to exactly 255: each is rounded down and the remainder goes to the
// largest fractions. Failures throw ExportError naming the file.
#include "terrain/HeightMapView.h"
#include "terrain/MeshSettings.h"
#include "terrain/SplatRules.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct SplatInputs {
    HeightMapView heights;
    MeshSettings mesh;
    // The erosion's masks, or empty for a terrain that was not eroded.
    std::span<const float> flow;
    std::span<const float> deposition;
};

// Four bytes per pixel in the order of SplatLayer, row 0 first.
std::vector<uint8_t> SplatWeights(const SplatInputs& inputs, const SplatRules& rules);
std::array<std::string, 4> SplatLayerPaths(const std::string& path);
void WriteSplatMaps(const std::string& path, const SplatInputs& inputs, const SplatRules& rules);
