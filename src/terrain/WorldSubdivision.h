#pragma once
// The subdivision of a world: the averaging of Subdivision.h (each new sample the average of its known
// neighbours plus noise, diagonal samples first, then the edge samples), with every deviate drawn from
// PositionKeyedDeviate, so any rectangle of the world can be built alone from the design picture.
//
// The grids are corner-aligned: the design picture of side P gets one more row and column (copies of
// its last ones), and level l has P * 2^l + 1 samples a side, sample (r, c) of level l being sample
// (2r, 2c) of level l + 1. The world is level S, P * 2^S + 1 samples a side, so tiles of side t that
// share their edge samples divide it exactly when tiles * t = P * 2^S.
#include "terrain/Roughness.h"

#include <cstdint>
#include <vector>

struct WorldDesign {
    std::vector<float> samples; // size x size, row-major
    uint32_t size = 0;
};

struct WorldNoise {
    uint64_t seed = 0;
    uint8_t steps = 0;
    Roughness roughness;
};

// Samples [begin, end) of one direction.
struct SampleSpan {
    uint32_t begin = 0;
    uint32_t end = 0;
    uint32_t length() const { return end - begin; }
    bool operator==(const SampleSpan&) const = default;
};

struct SampleRegion {
    SampleSpan rows;
    SampleSpan columns;
};

uint32_t WorldSide(uint32_t designSize, uint8_t steps);

// The world's samples in region, row-major (region.rows.length() rows). Each level builds only the
// samples the next one needs: the region widened by one sample on each side per level. Throws
// std::invalid_argument when the region is empty or leaves the world, or the design is not
// design.size squared.
std::vector<float> BuildWorldRegion(const WorldDesign& design, const WorldNoise& noise,
                                    const SampleRegion& region);
