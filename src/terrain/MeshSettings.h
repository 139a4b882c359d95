#pragma once
// How a height map is raised into a mesh: the viewer's height scale and water level, with the ranges
// and start values of their sliders, and its filtering switch.
#include "terrain/WorldLimits.h"

struct MeshSettings {
    float heightScale = kHeightScaleRange.start;
    float waterHeight = kWaterHeightRange.start;
    bool filterBilinearily = false;
    bool operator==(const MeshSettings&) const = default;
};
