#pragma once
// The height map's choices, drawn in its save panel: the side (0: the map's own, else resampled) and
// the game engine, with the side that will be written, or why it cannot be, below them. They are the
// choices --export-size and --preset make in batch mode (HeightMapOutputFor).
#include "terrain/TerrainRecipe.h"

#include <cstdint>

// Draws the choices into the current ImGui window for a map of mapSide.
void DrawHeightMapSaveControls(ExportSettings& choices, uint16_t mapSide, float heightScale);
