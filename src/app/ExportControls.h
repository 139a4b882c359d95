#pragma once
// The panel's "Export" section: the terrain's maps for engines, each saved through the save panel
// (ExportActions): the splat map with its layer files, the normal map in the chosen depth and
// convention, the colour map; and how the File section's mesh is written: simplified to a vertical
// error or a triangle budget, in tiles. The height map's side and engine are chosen in its save panel
// (HeightMapSaveControls).
#include "terrain/NormalMapExport.h"
#include "terrain/TerrainRecipe.h"
#include "terrain/TerrainSimplification.h"

enum class MapExport { none, splat, normal, colour };

struct ExportChoices {
    NormalMapFormat normalMap;
    SimplifyTarget mesh; // nothing set: the whole grid
};

// Draws the section into the current ImGui window; returns the map asked for this frame.
MapExport DrawExportControls(ExportChoices& choices);
