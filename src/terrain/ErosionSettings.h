#pragma once
// The erosion controls as the panel and the batch mode set them; their ranges and start values are in
// WorldLimits.h. Every part is off by default, and then the height map is left exactly as
// subdivision made it.
#include "terrain/WorldLimits.h"

struct ErosionSettings {
    bool hydraulic = false;
    bool thermal = false;
    // Rivers cut by stream power along a drainage network (Drainage.h).
    bool drainage = false;
    int steps = static_cast<int>(kErosionStepsRange.start); // time steps
    float rain = kRainRange.start;          // water added to every cell per time step, in map heights
    float strength = kStrengthRange.start;  // scales dissolving, deposition and the thermal slide
    float talusDegrees = kTalusRange.start; // steepest stable slope for thermal erosion
    float uplift = kUpliftRange.start; // rise of the ground under the drainage per time step, in map heights
    float areaExponent = kAreaExponentRange.start; // how much faster a river cuts as the area it drains grows
    // The sea the drainage runs into: the recipe's water level, or the one its map drained to
    // (ErosionForRecipe), not a setting of its own.
    float waterLevel = kWaterHeightRange.start;
    // Water and sediment leave through the map's edges; closed edges keep them in (tests use both).
    bool openEdges = true;

    bool enabled() const { return (hydraulic || thermal || drainage) && steps > 0; }
    bool operator==(const ErosionSettings&) const = default;
};
