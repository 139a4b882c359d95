#pragma once
// The panel's "Export" section: the terrain's maps for engines, each saved through the save panel
// (ExportActions): the splat map with its layer files, the normal map in the chosen depth and
// convention, the colour map; and how the File section's height map and mesh are written: the height
// map's side and game-engine preset, the mesh simplified to a vertical error or a triangle budget, in
// tiles.
#include "terrain/NormalMapExport.h"
#include "terrain/TerrainRecipe.h"
#include "terrain/TerrainSimplification.h"

enum class MapExport { none, splat, normal, colour };

struct ExportChoices {
    NormalMapFormat normalMap;
    ExportSettings heightMap; // side 0 and no preset: the map as it is
    SimplifyTarget mesh;      // nothing set: the whole grid
};

// Draws the section into the current ImGui window; returns the map asked for this frame.
MapExport DrawExportControls(ExportChoices& choices);
