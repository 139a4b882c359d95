#pragma once
// How a height map is raised into a mesh: the viewer's height scale and water level, with the ranges
// and start values of their sliders, and its filtering switch.
#include "terrain/ControlRange.h"

inline constexpr ControlRange kHeightScaleRange{0.0f, 90.0f, 60.0f};
inline constexpr ControlRange kWaterHeightRange{0.0f, 0.6f, 0.1f};

struct MeshSettings {
    float heightScale = kHeightScaleRange.start;
    float waterHeight = kWaterHeightRange.start;
    bool filterBilinearily = false;
    bool operator==(const MeshSettings&) const = default;
};
