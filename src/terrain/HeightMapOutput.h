#pragma once
// A height-map export at a chosen side or for a game engine. Without a side or preset the map is
// written as it is. A side resamples it (HeightMapResampling.h). A preset (EnginePreset.h) writes
// world heights (samples times the height scale) at the allowed side nearest to the map's, or at
// the side asked for when the preset allows it, in the preset's format, and puts the placement into
// the sidecar's "heightMap" section. Failures throw ExportError naming the file.
#include "terrain/EnginePreset.h"
#include "terrain/HeightMapView.h"
#include "terrain/MeshSettings.h"

#include <optional>
#include <string>

struct HeightMapOutputSettings {
    std::optional<uint16_t> side;
    const EnginePreset* preset = nullptr;
    float heightScale = kHeightScaleRange.start;
};

// Why these settings cannot write path (an extension the preset does not write, a side outside the
// range or the preset's sides); empty when they can. Checked before any terrain is made.
std::string HeightMapOutputProblem(const std::string& path, const HeightMapOutputSettings& settings);
// The side written.
uint16_t ExportHeightMapOutput(const std::string& path, const HeightMapView& map,
                               const HeightMapOutputSettings& settings);
