/*
 * Writes a terrain made from elevation data and records the data's facts beside it. The heights
 * come from the terrain view, while the ElevationMap supplies the metres and georeference. The
 * sidecar section follows the map file, so an export that throws adds no section.
 */
#include "terrain/ElevationOutput.h"

#include "terrain/ExportSidecar.h"
#include "terrain/GeoTiffExport.h"
#include "terrain/HeightMapResampling.h"
#include "terrain/TerrainExport.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace {

// The format's first extension stands for the format, whichever of its extensions the path has. A
// path of no known format counts as no TIFF and goes to ExportHeightMapOutput.
bool IsTiff(const std::string& path) {
    const ExportFormat* format = ExportFormatForPath(path, ExportKind::heightMap);
    return format != nullptr && format->extensions.front() == ".tif";
}

nlohmann::json ElevationFacts(const ElevationMap& map) {
    nlohmann::json facts = {{"lowestMetres", map.lowestMetres},
                            {"highestMetres", map.highestMetres},
                            {"spacingMetres", map.spacingMetres},
                            {"side", map.side},
                            {"trueHeightScale", map.trueHeightScale}};
    if (map.georeference) {
        facts["geoTransform"] = map.georeference->geoTransform;
        facts["projection"] = map.georeference->projection;
    }
    return facts;
}

} // namespace

uint16_t ExportElevationHeightMap(const std::string& path, const ElevationMap& elevation,
                                  const HeightMapView& terrain, const HeightMapOutputSettings& settings) {
    uint16_t written = 0;
    // A preset decides the format itself, so it takes precedence over the .tif ending.
    if (IsTiff(path) && settings.preset == nullptr) {
        written = HeightMapOutputSide(settings, terrain.size);
        const std::vector<float> samples = ResampleHeightMap(terrain, written);
        WriteGeoTiff(path, elevation, {samples, written});
    } else {
        written = ExportHeightMapOutput(path, terrain, settings);
    }
    WriteSidecarSection(path, "elevation", ElevationFacts(elevation));
    return written;
}
