#pragma once
// Height maps written at another side than the map's own. The output's corner samples sit on the
// map's corner samples (sample k of M at k (N - 1) / (M - 1) of N), so the map covers the same
// ground and keeps its edges; the map's own side is an exact copy.
//
// The filter is a tent (triangle) whose radius is one input sample when enlarging, which is
// bilinear interpolation, and the reduction ratio when shrinking, so every input sample counts and
// fine ridges do not alias into stripes. Its weights are never negative: unlike cubic or windowed
// sinc filters it does not overshoot, so enlarging keeps every height within its neighbours' range
// and the map's lowest and highest points exactly. Shrinking continues the map beyond its edges
// by point reflection, which keeps planes flat up to the edges and the corners' heights exact.
#include "terrain/HeightMapView.h"

#include <cstdint>
#include <vector>

// The sides an export may have.
inline constexpr uint16_t kSmallestExportSide = 16;
inline constexpr uint16_t kLargestExportSide = 8193;

std::vector<float> ResampleHeightMap(const HeightMapView& map, uint16_t side);
