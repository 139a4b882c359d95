#pragma once
// Inputs for the splat, normal and colour map tests: hills with steep sides, erosion-like masks and
// small textures with a mipmap chain of several levels.
#include "terrain/ColourMapExport.h"
#include "terrain/MipmappedTexture.h"

#include <array>
#include <cstdint>
#include <vector>

std::vector<float> HillyHeights(uint32_t side);
// Flow (unnormalised, up to 96) and deposition (0 to 0.12) for a map of pixels samples.
std::vector<float> FlowMask(size_t pixels);
std::vector<float> DepositionMask(size_t pixels);
// Five 16 x 16 textures of different shades, in the order of kTerrainTextureNames.
std::array<MipmappedTexture, 5> ShadedTextures();
