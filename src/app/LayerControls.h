#pragma once
// The panel's "Layers" section: which map of the terrain the corner overlay shows (off, the splat
// layers, the normal map, the colour map), and the rules of rock, snow and sediment (SplatRules.h),
// one closed node each: a range of height, slope, flow and deposition, and the softness of their
// ends. Grass takes what they leave. The splat export and the overlay use these rules.
#include "app/TerrainOverlay.h"
#include "terrain/SplatRules.h"

// Draws the section into the current ImGui window.
void DrawLayerControls(SplatRules& rules, MapOverlay& overlay);
