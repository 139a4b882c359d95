#pragma once
// A height map as the exports read it: size x size samples, row-major, row 0 = the picture's top row.
#include <cstdint>
#include <span>

struct HeightMapView {
    std::span<const float> samples;
    uint16_t size = 0;
};
