#pragma once
// The masks erosion leaves, written beside an exported height map as 16-bit PNGs in the height
// map's own form (normalised, the range in the "HeightRange" text chunk): "terrain.png" gets
// "terrain-flow.png" and "terrain-deposition.png", and after the drainage "terrain-channels.png" and
// "terrain-wear.png" too, its flow (the cells draining through each) as log(1 + cells), since a
// river drains many thousand times what a ridge does. Failures throw ExportError naming the file.
#include "terrain/Erosion.h"

#include <cstdint>
#include <string>
#include <vector>

// The files for a height map written to heightMapPath: flow, deposition, then with the drainage
// channels and wear.
std::vector<std::string> ErosionMaskPaths(const std::string& heightMapPath, bool drainage);
// channels and wear empty: a run without the drainage.
void ExportErosionMasks(const std::string& heightMapPath, const std::vector<float>& flow,
                        const std::vector<float>& deposition, const std::vector<float>& channels,
                        const std::vector<float>& wear, uint16_t size);
