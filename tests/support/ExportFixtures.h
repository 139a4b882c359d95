#pragma once
// Height maps for the export tests: subdivided with noise, so samples leave [0, 1] and every
// sample differs.
#include "terrain/HeightMapView.h"

#include <cstdint>
#include <vector>

struct ExportFixture {
    std::vector<float> samples;
    uint16_t size = 0;
    HeightMapView view() const { return {samples, size}; }
};

// A sourceSize x sourceSize ramp subdivided steps times with the default noise and a fixed seed.
ExportFixture NoisyHeightMap(uint16_t sourceSize = 8, uint8_t steps = 2);
