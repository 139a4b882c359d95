#pragma once
// A height map in metres as a one-band 32-bit float GeoTIFF carrying its georeference, written by
// GDAL into memory and then through AtomicFile. Failures throw ExportError naming the file.
#include "terrain/ElevationImport.h"
#include "terrain/HeightMapView.h"

#include <string>

void WriteGeoTiff(const std::string& path, const ElevationMap& map, const HeightMapView& written);
