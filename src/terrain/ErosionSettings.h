#pragma once
// The erosion controls as the panel and the batch mode set them, with their ranges. Every part is
// off by default, and then the height map is left exactly as subdivision made it.
#include "terrain/MeshSettings.h"

struct ErosionSettings {
    bool hydraulic = false;
    bool thermal = false;
    // Rivers cut by stream power along a drainage network (Drainage.h).
    bool drainage = false;
    int steps = 120;           // time steps
    float rain = 0.002f;       // water added to every cell per time step, in map heights
    float strength = 0.5f;     // scales dissolving, deposition and the thermal slide
    float talusDegrees = 35.f; // steepest stable slope for thermal erosion
    float uplift = 0.0001f;    // rise of the ground under the drainage per time step, in map heights
    float areaExponent = 0.5f; // how much faster a river cuts as the area it drains grows
    // The sea the drainage runs into: the recipe's water level (ErosionForRecipe), not a setting of
    // its own.
    float waterLevel = kWaterHeightRange.start;
    // Water and sediment leave through the map's edges; closed edges keep them in (tests use both).
    bool openEdges = true;

    bool enabled() const { return (hydraulic || thermal || drainage) && steps > 0; }
    bool operator==(const ErosionSettings&) const = default;
};

// Inclusive ranges of the controls, shared by the panel's sliders and the command line's checks.
struct ErosionRange {
    float minValue;
    float maxValue;
};
constexpr ErosionRange kErosionStepsRange{1, 1000};
constexpr ErosionRange kRainRange{0.f, 0.05f};
constexpr ErosionRange kStrengthRange{0.f, 1.f};
constexpr ErosionRange kTalusRange{5.f, 85.f};
constexpr ErosionRange kUpliftRange{0.f, 0.002f};
constexpr ErosionRange kAreaExponentRange{0.2f, 1.f};
