#pragma once
// Fractal subdivision of the source samples into the terrain's height map: every step doubles the
// side and fills the new samples with the average of their known neighbours plus Gaussian noise,
// first the diagonal (odd row, odd column) samples, then the edge samples in two sub-passes.
#include "terrain/WorldLimits.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct SubdividedHeightMap {
    std::vector<float> samples; // size x size, row-major, always storage of its own
    uint16_t size = 0;
};

// Runs `steps` subdivision steps on the sourceSize x sourceSize samples with noise factors h and f,
// drawing 3 s^2 normal deviates per step of side s from gasdev with the given seed. The noise exponent
// takes the total step count, or with noisePerLevel the level of the step being built (classic
// diamond-square: finer levels get smaller noise). With 0 steps the result is a copy of the source. Throws
// std::invalid_argument when the source does not hold sourceSize^2 samples or the result would be larger than
// kMaxLargeHeightMapSize. Once *cancel is set (a large map nobody waits for any more) it stops within a
// row and gives an empty map.
SubdividedHeightMap SubdivideHeightMap(const std::vector<float>& source, uint16_t sourceSize, uint8_t steps,
                                       float h, float f, int32_t* seed, bool noisePerLevel = false,
                                       const std::atomic<bool>* cancel = nullptr);
