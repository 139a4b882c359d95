// The module's one exported symbol: the core finds it with dlsym (terrain/GdalModule.h).
#include "gdal/GdalErrors.h"
#include "gdal/GdalGeoTiff.h"
#include "gdal/GdalRaster.h"

extern "C" __attribute__((visibility("default"))) const GdalAccess* HillscapeGdalAccess() {
    static const GdalAccess access{kGdalAccessVersion, &GdalRaster::open, &GdalGeoTiff};
    PrepareGdal();
    return &access;
}
