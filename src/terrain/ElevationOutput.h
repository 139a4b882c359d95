#pragma once
// The height-map export of a terrain made from elevation data, in batch mode and in the viewer: a
// .tif without an engine preset is a GeoTIFF in metres carrying the georeference (GeoTiffExport.h),
// at the export's side; any other file is written as every height map is (HeightMapOutput.h).
// Either way the sidecar's "elevation" section holds the data's facts: its heights and spacing in
// metres, its side, the true height scale and the georeference. Failures throw ExportError.
#include "terrain/ElevationImport.h"
#include "terrain/HeightMapOutput.h"
#include "terrain/HeightMapView.h"

#include <string>

// The side written.
uint16_t ExportElevationHeightMap(const std::string& path, const ElevationMap& elevation,
                                  const HeightMapView& terrain, const HeightMapOutputSettings& settings);
