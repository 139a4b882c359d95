#include "terrain/ElevationImport.h"

#include "terrain/HeightMapResampling.h"

#include "image/RegularFile.h"
#include "image/TiffDirectory.h"

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

namespace {

constexpr double kMetresPerDegree = 111320.0;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kExtent = 512.0;

using Dataset = std::unique_ptr<void, void (*)(GDALDatasetH)>;

// The formats read: GDAL's other drivers (and what they would make of a folder or an odd file)
// stay out of reach.
const char* const kDrivers[] = {"GTiff", "SRTMHGT", "AAIGrid", nullptr};

// The largest raster of 8-byte samples, uncompressed, with room for its tags.
constexpr uint64_t kLargestFile =
    uint64_t{kLargestElevationRaster} * kLargestElevationRaster * 8 + (1u << 20);

// GDAL opens the file by its name (its sidecars, an .hgt's place, are found by name): it is checked
// first as every user file is, and a TIFF's tags are added up before GDAL's libtiff reads them.
std::optional<std::string> Refusal(const std::string& path) {
    return RegularFileRefusal(path, kLargestFile, "it is larger than any raster of 16384 x 16384",
                              [](int descriptor, uint64_t length) {
                                  return TiffTagsRefusal(TiffTagCostOf(descriptor, length), length);
                              });
}

void Register() {
    static std::once_flag once;
    std::call_once(once, [] {
        GDALAllRegister();
        CPLSetErrorHandler(CPLQuietErrorHandler);
    });
}

std::string LastError(const char* fallback) {
    const char* message = CPLGetLastErrorMsg();
    return message != nullptr && *message ? message : fallback;
}

bool Geographic(GDALDatasetH dataset) {
    OGRSpatialReferenceH reference = GDALGetSpatialRef(dataset);
    return reference != nullptr && OSRIsGeographic(reference);
}

} // namespace

ElevationLoad LoadElevation(const std::string& path, uint16_t side, ElevationFit fit) {
    Register();
    if (side < kSmallestElevationSide || side > kLargestElevationSide) {
        return {std::nullopt, "the side " + std::to_string(side) + " is outside the range 16 to 8192"};
    }
    if (const std::optional<std::string> refusal = Refusal(path)) {
        return {std::nullopt, *refusal};
    }
    CPLErrorReset();
    Dataset dataset(GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, kDrivers, nullptr, nullptr),
                    GDALClose);
    if (!dataset) {
        return {std::nullopt, "not elevation data GDAL can read (" + LastError("unknown format") + ")"};
    }
    const int width = GDALGetRasterXSize(dataset.get());
    const int height = GDALGetRasterYSize(dataset.get());
    if (GDALGetRasterCount(dataset.get()) < 1 || width < 2 || height < 2) {
        return {std::nullopt, "the file holds no raster of heights"};
    }
    if (static_cast<uint32_t>(std::max(width, height)) > kLargestElevationRaster) {
        return {std::nullopt, "the raster is " + std::to_string(width) + " x " + std::to_string(height) +
                                  ", more than 16384 a side"};
    }
    const int square = std::min(width, height);
    if (fit == ElevationFit::Crop && square < side) {
        return {std::nullopt, "the raster's " + std::to_string(square) + " samples a side are fewer than " +
                                  std::to_string(side) + " to crop"};
    }
    const int taken = fit == ElevationFit::Crop ? side : square;
    const int x0 = (width - taken) / 2;
    const int y0 = (height - taken) / 2;
    GDALRasterBandH band = GDALGetRasterBand(dataset.get(), 1);
    std::vector<float> samples(static_cast<size_t>(taken) * static_cast<size_t>(taken));
    if (GDALRasterIO(band, GF_Read, x0, y0, taken, taken, samples.data(), taken, taken, GDT_Float32, 0, 0) !=
        CE_None) {
        return {std::nullopt, "the heights cannot be read (" + LastError("damaged file") + ")"};
    }
    int hasNoData = 0;
    const double noData = GDALGetRasterNoDataValue(band, &hasNoData);
    auto valid = [&](float v) {
        return std::isfinite(v) && !(hasNoData && static_cast<double>(v) == noData);
    };
    float lowest = std::numeric_limits<float>::infinity();
    float highest = -lowest;
    for (float v : samples) {
        if (valid(v)) {
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
    }
    if (!std::isfinite(lowest)) {
        return {std::nullopt, "the raster holds no valid height"};
    }
    const float range = highest > lowest ? highest - lowest : 1.0f;
    for (float& v : samples) {
        v = valid(v) ? (v - lowest) / range : 0.0f;
    }
    ElevationMap map;
    map.side = side;
    map.samples = ResampleHeightMap({samples, static_cast<uint16_t>(taken)}, side);
    map.lowestMetres = lowest;
    map.highestMetres = highest;

    std::array<double, 6> transform{0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
    const bool placed = GDALGetGeoTransform(dataset.get(), transform.data()) == CE_None;
    // The map's samples are `stretch` raster samples apart.
    const double stretch = static_cast<double>(taken - 1) / static_cast<double>(side - 1);
    double spacing = std::abs(transform[1]) * stretch;
    if (placed && Geographic(dataset.get())) {
        const double centreLatitude = transform[3] + transform[5] * (y0 + taken / 2.0);
        spacing *= kMetresPerDegree * std::cos(centreLatitude / kDegreesPerRadian);
    }
    map.spacingMetres = spacing;
    const double metresPerUnit = static_cast<double>(side) * spacing / kExtent;
    map.trueHeightScale = metresPerUnit > 0.0 ? static_cast<float>((highest - lowest) / metresPerUnit) : 0.0f;
    if (placed) {
        Georeference reference;
        reference.geoTransform = {transform[0] + x0 * transform[1] + y0 * transform[2],
                                  transform[1] * stretch,
                                  transform[2] * stretch,
                                  transform[3] + x0 * transform[4] + y0 * transform[5],
                                  transform[4] * stretch,
                                  transform[5] * stretch};
        const char* wkt = GDALGetProjectionRef(dataset.get());
        reference.projection = wkt != nullptr ? wkt : "";
        map.georeference = reference;
    }
    return {std::move(map), {}};
}

void RefineElevationGrid(ElevationMap& map, uint8_t steps) {
    const double finer = std::ldexp(1.0, -steps);
    map.side = static_cast<uint16_t>(map.side << steps);
    map.spacingMetres *= finer;
    if (map.georeference) {
        std::array<double, 6>& transform = map.georeference->geoTransform;
        for (const size_t k : {1, 2, 4, 5}) {
            transform[k] *= finer;
        }
    }
}
