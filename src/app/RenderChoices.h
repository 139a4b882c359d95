#pragma once
// What the panel chose for drawing the terrain, beside the recipe: none of it changes the map.
#include "app/TerrainOverlay.h"
#include "terrain/WorldLimits.h"

#include <cstdint>

struct RenderChoices {
    uint8_t renderMode = 0; // 0 wireframe, 1 shading, 2 height coding, 3 terrain texturing
    bool overlayHeightmap = false;
    bool addWireframe = false;
    // Draw with the level-of-detail patches, keeping the geometric error under lodTolerance pixels.
    bool levelOfDetail = false;
    float lodTolerance = kLodToleranceRange.start;
    // What the corner overlay shows once the erosion has left masks.
    TerrainOverlay overlayShows = TerrainOverlay::heights;
    // A map shown in the corner overlay, whether or not the height map is.
    MapOverlay overlayMap = MapOverlay::off;
    bool operator==(const RenderChoices&) const = default;
};
