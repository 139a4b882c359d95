#pragma once
// The panel's "Erosion" section: the two parts, their amounts, the progress of a run, and what the
// overlay shows once erosion has left its masks.
#include "app/TerrainOverlay.h"
#include "terrain/ErosionSettings.h"

enum class ErosionAction { none, rebuild, cancel };

struct ErosionState {
    bool running = false;
    float progress = 0.0f;
    bool hasMasks = false;
};

// Draws the section into the current ImGui window; returns what the user asked for this frame.
ErosionAction DrawErosionControls(ErosionSettings& settings, const ErosionState& state,
                                  TerrainOverlay& overlay);
