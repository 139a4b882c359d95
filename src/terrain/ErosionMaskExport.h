#pragma once
// The masks erosion leaves, written beside an exported height map as 16-bit PNGs in the height
// map's own form (normalised, the range in the "HeightRange" text chunk): "terrain.png" gets
// "terrain-flow.png" and "terrain-deposition.png". Failures throw ExportError naming the file.
#include "terrain/Erosion.h"

#include <array>
#include <cstdint>
#include <string>

// The two files for a height map written to heightMapPath: flow first, then deposition.
std::array<std::string, 2> ErosionMaskPaths(const std::string& heightMapPath);
void ExportErosionMasks(const std::string& heightMapPath, const std::vector<float>& flow,
                        const std::vector<float>& deposition, uint16_t size);
