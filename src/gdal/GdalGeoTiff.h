#pragma once
// The module's side of GdalAccess::geoTiff: GDAL writes the GeoTIFF into its memory file system, and
// the bytes are handed back for the caller to write through AtomicFile.
#include "terrain/GdalAccess.h"

#include <cstdint>
#include <string>
#include <vector>

std::vector<uint8_t> GdalGeoTiff(const float* metres, int side, const Georeference* reference,
                                 std::string& error);
