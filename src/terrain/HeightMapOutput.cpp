/*
 * Exports a height map at a chosen side, optionally to the rules of an engine preset.
 * HeightMapOutputFor turns the stored settings into optional values, and the other functions read
 * the side, the file types and any conflict from those. ExportHeightMapOutput checks, resamples
 * and writes, and for a preset also scales the heights and records the placement in a sidecar. The
 * problem functions return an empty string when nothing is wrong, so a caller can ask before it
 * exports.
 */
#include "terrain/HeightMapOutput.h"

#include "terrain/ExportError.h"
#include "terrain/ExportSidecar.h"
#include "terrain/HeightMapExport.h"
#include "terrain/HeightMapResampling.h"
#include "terrain/TerrainExport.h"

#include <algorithm>

namespace {

std::string SideList(const EnginePreset& preset) {
    std::string list;
    for (uint16_t side : preset.sides) {
        list += (list.empty() ? "" : ", ") + std::to_string(side);
    }
    return list;
}

} // namespace

HeightMapOutputSettings HeightMapOutputFor(const ExportSettings& exports, float heightScale) {
    // A side of 0 and an empty preset name both mean "not chosen", and become an empty optional
    // and a null pointer.
    return {exports.side != 0 ? std::optional(exports.side) : std::nullopt,
            exports.preset.empty() ? nullptr : EnginePresetNamed(exports.preset), heightScale};
}

uint16_t HeightMapOutputSide(const HeightMapOutputSettings& settings, uint16_t mapSide) {
    // A side that was asked for wins, then the preset's choice for this map, then the map's own
    // side. Nothing is checked here; HeightMapSideProblem does that.
    return settings.side.value_or(settings.preset ? PresetSideFor(*settings.preset, mapSide) : mapSide);
}

std::vector<std::string> HeightMapOutputTypes(const HeightMapOutputSettings& settings) {
    // Drops the leading dot, so ".r16" is offered as "r16".
    return settings.preset ? std::vector{std::string(settings.preset->extension.substr(1))}
                           : ExportTypes(ExportKind::heightMap);
}

std::string HeightMapSideProblem(const HeightMapOutputSettings& settings) {
    // Only a side that was asked for is checked. The general limits come before the preset's list,
    // so a side that breaks both is reported against the limits.
    if (settings.side && (*settings.side < kSmallestExportSide || *settings.side > kLargestExportSide)) {
        return "the side " + std::to_string(*settings.side) + " is outside the range " +
               std::to_string(kSmallestExportSide) + " to " + std::to_string(kLargestExportSide);
    }
    if (settings.preset && settings.side && !PresetAllowsSide(*settings.preset, *settings.side)) {
        return "the " + std::string(settings.preset->title) + " preset takes the sides " +
               SideList(*settings.preset) + ", not " + std::to_string(*settings.side);
    }
    return {};
}

std::string HeightMapOutputProblem(const std::string& path, const HeightMapOutputSettings& settings) {
    if (settings.preset) {
        const EnginePreset& preset = *settings.preset;
        const ExportFormat* format = ExportFormatForPath(path, ExportKind::heightMap);
        // Compares by format, not by spelling: any extension of the format that also lists the
        // preset's own is accepted.
        if (format == nullptr || std::find(format->extensions.begin(), format->extensions.end(),
                                           preset.extension) == format->extensions.end()) {
            return path + ": the " + std::string(preset.title) + " preset writes " +
                   std::string(preset.extension) + " files";
        }
    }
    return HeightMapSideProblem(settings);
}

uint16_t ExportHeightMapOutput(const std::string& path, const HeightMapView& map,
                               const HeightMapOutputSettings& settings) {
    // Checked again here, before any resampling, so a caller that skipped the question gets an
    // ExportError.
    if (const std::string problem = HeightMapOutputProblem(path, settings); !problem.empty()) {
        throw ExportError("Can't write " + path + ": " + problem);
    }
    const EnginePreset* preset = settings.preset;
    const uint16_t side = HeightMapOutputSide(settings, map.size);
    std::vector<float> samples = ResampleHeightMap(map, side);
    if (!preset) {
        // Without a preset the samples go out unscaled, and heightScale has no effect.
        ExportHeightMap(path, {samples, side});
        return side;
    }
    // A sample of 0.5 with a heightScale of 200 is written as 100. The scaling comes before the
    // range is measured, so the placement describes the heights that were exported.
    std::transform(samples.begin(), samples.end(), samples.begin(),
                   [&](float sample) { return sample * settings.heightScale; });
    const HeightMapView world{samples, side};
    ExportHeightMap(path, world);
    const HeightRange range = HeightRangeOf(world);
    // Written after the map, so an exception from the export leaves the sidecar as it was.
    WriteSidecarSection(path, "heightMap", PresetPlacement(*preset, side, range.min, range.max));
    return side;
}
