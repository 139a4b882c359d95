#pragma once
// The height the vertex stage reads, on the CPU: heightAt(heightCoordinate(ground)) of
// resources/terrain.vert for a full-detail vertex, and the map cell under a ground point. Exports,
// the level of detail's errors and the pointer probe all read heights through these.
//   The grid of a map of side N puts vertex (row i, column j) on the corner of texels (i - 1 .. i,
//   j - 1 .. j): nearest filtering reads texel (i, j), linear filtering the mean of the four; rows
//   and columns outside the map are clamped to its edge, as the texture's wrap mode does.
#include "terrain/HeightMapView.h"
#include "terrain/WorldLimits.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

// The texel at (row, column), both clamped into the map.
inline float HeightTexel(const HeightMapView& map, int row, int column) {
    const int last = static_cast<int>(map.size) - 1;
    return map.samples[static_cast<size_t>(std::clamp(row, 0, last)) * map.size +
                       static_cast<size_t>(std::clamp(column, 0, last))];
}

// The height read for full-detail vertex (row, column), row and column from 0 to N.
inline float VertexHeight(const HeightMapView& map, int row, int column, bool linear) {
    if (!linear) {
        return HeightTexel(map, row, column);
    }
    return ((HeightTexel(map, row - 1, column - 1) + HeightTexel(map, row - 1, column)) +
            (HeightTexel(map, row, column - 1) + HeightTexel(map, row, column))) *
           0.25f;
}

struct MapCell {
    int row = 0;
    int column = 0;
};

// The texel whose cell holds the ground point (x, z); nothing off the map.
inline std::optional<MapCell> MapCellAt(float x, float z, uint16_t size) {
    const float cellsPerUnit = static_cast<float>(size) / kGroundExtent;
    const int column = static_cast<int>(std::floor((x + kGroundHalfExtent) * cellsPerUnit));
    const int row = static_cast<int>(std::floor((z + kGroundHalfExtent) * cellsPerUnit));
    if (column < 0 || row < 0 || column >= size || row >= size) {
        return std::nullopt;
    }
    return MapCell{row, column};
}
