#pragma once
// The noise factors of the subdivision: h (roughness, the exponent factor) and f (the amplitude),
// with the ranges of their controls, and the "Noise per level" switch.
#include "terrain/ControlRange.h"

inline constexpr ControlRange kRoughnessRange{0.0f, 3.0f, 1.0f};
inline constexpr ControlRange kAmplitudeRange{0.0f, 2.0f, 0.5f};

struct Roughness {
    float h = kRoughnessRange.start;
    float f = kAmplitudeRange.start;
    bool noisePerLevel = false;
    bool operator==(const Roughness&) const = default;
};
