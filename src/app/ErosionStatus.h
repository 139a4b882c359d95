#pragma once
// What the erosion section says of the map on screen: "not eroded", "eroding 35 %", or
// "eroded: hydraulic + thermal, 40 steps".
#include "terrain/ErosionSettings.h"

#include <optional>
#include <string>

// The erosion that made a map: its settings and the time steps it ran (fewer after an Apply).
struct AppliedErosion {
    ErosionSettings settings;
    int steps = 0;
};

// running: the share of a run done, while one goes on.
std::string ErosionStatusText(const std::optional<AppliedErosion>& shown, std::optional<float> running);
