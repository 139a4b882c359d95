/*
 * Wraps one open GDAL dataset: open makes the object, which then owns the handle until its
 * destructor closes it. Samples and the no-data value come from band 1 only, whatever bands
 * reports.
 */
#include "gdal/GdalRaster.h"

#include "gdal/GdalErrors.h"

#include <ogr_srs_api.h>

namespace {

// The formats read: GDAL's other drivers (and what they would make of a folder or an odd file)
// stay out of reach.
const char* const kDrivers[] = {"GTiff", "SRTMHGT", "AAIGrid", nullptr};

} // namespace

std::unique_ptr<ElevationRaster> GdalRaster::open(const std::string& path, std::string& error) {
    // GDAL keeps its last error until it is cleared, so an old message could otherwise be reported
    // for this file.
    CPLErrorReset();
    GDALDatasetH dataset =
        GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, kDrivers, nullptr, nullptr);
    if (dataset == nullptr) {
        error = GdalLastError("unknown format");
        return nullptr;
    }
    return std::make_unique<GdalRaster>(dataset);
}

GdalRaster::GdalRaster(GDALDatasetH opened) : dataset_(opened) {}

GdalRaster::~GdalRaster() {
    GDALClose(dataset_);
}

int GdalRaster::width() const {
    return GDALGetRasterXSize(dataset_);
}

int GdalRaster::height() const {
    return GDALGetRasterYSize(dataset_);
}

int GdalRaster::bands() const {
    return GDALGetRasterCount(dataset_);
}

// The samples buffer must hold side * side floats, filled row by row. Window and buffer have the
// same size, so nothing is resampled; GDAL converts other sample types to float.
bool GdalRaster::readSquare(int x0, int y0, int side, float* samples, std::string& error) const {
    CPLErrorReset();
    if (GDALRasterIO(GDALGetRasterBand(dataset_, 1), GF_Read, x0, y0, side, side, samples, side, side,
                     GDT_Float32, 0, 0) == CE_None) {
        return true;
    }
    error = GdalLastError("damaged file");
    return false;
}

std::optional<double> GdalRaster::noData() const {
    // The flag tells a missing no-data value from a real one, since 0 can be either.
    int has = 0;
    const double value = GDALGetRasterNoDataValue(GDALGetRasterBand(dataset_, 1), &has);
    return has ? std::optional(value) : std::nullopt;
}

std::optional<std::array<double, 6>> GdalRaster::geoTransform() const {
    std::array<double, 6> transform{};
    // GDAL fills in a default transform even when the file has none, so only the return code
    // counts.
    if (GDALGetGeoTransform(dataset_, transform.data()) != CE_None) {
        return std::nullopt;
    }
    return transform;
}

bool GdalRaster::geographic() const {
    OGRSpatialReferenceH reference = GDALGetSpatialRef(dataset_);
    return reference != nullptr && OSRIsGeographic(reference);
}

std::string GdalRaster::projection() const {
    const char* wkt = GDALGetProjectionRef(dataset_);
    // A std::string must not be built from a null pointer.
    return wkt != nullptr ? wkt : "";
}
