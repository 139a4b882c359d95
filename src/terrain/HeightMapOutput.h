#pragma once
// A height-map export at a chosen side or for a game engine. Without a side or preset the map is
// written as it is. A side resamples it (HeightMapResampling.h). A preset (EnginePreset.h) writes
// world heights (samples times the height scale) at the allowed side nearest to the map's, or at
// the side asked for when the preset allows it, in the preset's format, and puts the placement into
// the sidecar's "heightMap" section. Failures throw ExportError naming the file.
#include "terrain/EnginePreset.h"
#include "terrain/HeightMapView.h"
#include "terrain/MeshSettings.h"
#include "terrain/TerrainRecipe.h"

#include <optional>
#include <string>
#include <vector>

struct HeightMapOutputSettings {
    std::optional<uint16_t> side;
    const EnginePreset* preset = nullptr;
    float heightScale = kHeightScaleRange.start;
};

// What a recipe's export choices (a side, 0 for the map's own; a preset's name, empty for none) ask
// of a height map: batch mode's options and the viewer's save panel alike.
HeightMapOutputSettings HeightMapOutputFor(const ExportSettings& exports, float heightScale);
// The side these settings write a map of mapSide at.
uint16_t HeightMapOutputSide(const HeightMapOutputSettings& settings, uint16_t mapSide);
// The extensions (without the dot) a height map of these settings may be saved with: a preset's
// engine format alone, else every height-map format.
std::vector<std::string> HeightMapOutputTypes(const HeightMapOutputSettings& settings);

// Why these settings cannot write a map at all (a side outside the range or the preset's sides);
// empty when they can.
std::string HeightMapSideProblem(const HeightMapOutputSettings& settings);
// Why these settings cannot write path (an extension the preset does not write, a side outside the
// range or the preset's sides); empty when they can. Checked before any terrain is made.
std::string HeightMapOutputProblem(const std::string& path, const HeightMapOutputSettings& settings);
// The side written.
uint16_t ExportHeightMapOutput(const std::string& path, const HeightMapView& map,
                               const HeightMapOutputSettings& settings);
