#pragma once
// The panel's "Export" section: the terrain's maps for engines, each saved through the save panel
// (ExportActions): the splat map with its layer files, the normal map in the chosen depth and
// convention, the colour map.
#include "terrain/NormalMapExport.h"

enum class MapExport { none, splat, normal, colour };

// Draws the section into the current ImGui window; returns the map asked for this frame.
MapExport DrawExportControls(NormalMapFormat& normalMap);
