/*
 * Builds a repeatable height map by subdividing a computed source grid.
 */
#include "support/ExportFixtures.h"

#include "terrain/Random.h"
#include "terrain/Subdivision.h"

ExportFixture NoisyHeightMap(uint16_t sourceSize, uint8_t steps) {
    std::vector<float> source(size_t{sourceSize} * sourceSize);
    for (size_t i = 0; i < source.size(); ++i) {
        // Steps by 37 modulo 101, giving values from 0 to 1: 0, 0.37, 0.74, then 0.10.
        source[i] = static_cast<float>((i * 37) % 101) / 100.0f;
    }
    DiscardSpareDeviate();
    // A fresh local for each call, as the subdivision takes its address.
    int32_t seed = -4242;
    SubdividedHeightMap map = SubdivideHeightMap(source, sourceSize, steps, 0.5f, 0.5f, &seed);
    return {std::move(map.samples), map.size};
}
