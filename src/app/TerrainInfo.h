#pragma once
// The sizes of the last build, as numbers; the info field's text and the panel's rows are made
// from them.
#include <array>
#include <cstdint>
#include <string>

struct TerrainInfo {
    uint16_t sourceSize = 0;
    uint16_t mapSize = 0;

    // Source size, height-map size, vertex count and triangle count, one text each.
    std::array<std::string, 4> rows() const;
    // The four rows joined by newlines.
    std::string text() const;
};
