#pragma once
// The noise factors of the subdivision: h (roughness, the exponent factor) and f (the amplitude),
// with the ranges of their controls, and the "Noise per level" switch.
#include "terrain/WorldLimits.h"

struct Roughness {
    float h = kRoughnessRange.start;
    float f = kAmplitudeRange.start;
    bool noisePerLevel = false;
    bool operator==(const Roughness&) const = default;
};
