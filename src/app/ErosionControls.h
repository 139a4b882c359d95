#pragma once
// The panel's "Erosion" section: the two parts, their amounts, what the map on screen is, the
// progress of a run with its Apply and Cancel, and what the overlay shows once erosion has left
// its masks.
#include "app/ErosionStatus.h"
#include "app/TerrainOverlay.h"
#include "terrain/ErosionSettings.h"

#include <optional>

enum class ErosionAction { none, erode, apply, cancel };

struct ErosionState {
    bool running = false;
    float progress = 0.0f;
    bool hasMasks = false;
    bool hasDrainageMasks = false;
    std::optional<AppliedErosion> shown;
};

// Draws the section into the current ImGui window; returns what the user asked for this frame.
ErosionAction DrawErosionControls(ErosionSettings& settings, const ErosionState& state,
                                  TerrainOverlay& overlay);
