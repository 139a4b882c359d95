/*
 * Turns a raster file into a square height map scaled to 0 ... 1, with the metres, spacing and
 * georeference that tie it to the ground. LoadElevation checks the side, the file, GDAL and the
 * raster's size in that order, and reads samples only once these have passed. A failed check
 * returns an ElevationLoad without a map and with the reason. RefineElevationGrid adjusts the
 * facts of such a map when its grid is made finer.
 */
#include "terrain/ElevationImport.h"

#include "terrain/GdalModule.h"
#include "terrain/HeightMapResampling.h"

#include "image/RegularFile.h"
#include "image/TiffDirectory.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

constexpr double kMetresPerDegree = 111320.0;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kExtent = 512.0;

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

} // namespace

ElevationLoad LoadElevation(const std::string& path, uint16_t side, ElevationFit fit) {
    if (side < kSmallestElevationSide || side > kLargestElevationSide) {
        return {std::nullopt, "the side " + std::to_string(side) + " is outside the range 16 to 8192"};
    }
    if (const std::optional<std::string> refusal = Refusal(path)) {
        return {std::nullopt, *refusal};
    }
    std::string error;
    const GdalAccess* gdal = GdalModuleAccess(error);
    if (gdal == nullptr) {
        return {std::nullopt, error};
    }
    const std::unique_ptr<ElevationRaster> raster = gdal->openRaster(path, error);
    if (!raster) {
        return {std::nullopt, "not elevation data GDAL can read (" + error + ")"};
    }
    const int width = raster->width();
    const int height = raster->height();
    if (raster->bands() < 1 || width < 2 || height < 2) {
        return {std::nullopt, "the file holds no raster of heights"};
    }
    // Both sizes are at least 2 by now, so the cast to unsigned cannot turn a negative size into a
    // huge one. The limit also keeps taken within the uint16_t it is cast to for resampling.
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
    // An odd margin leaves its spare column or row at the far end: 5000 x 3601 cropped to 1024
    // starts at x0 = 1988 and y0 = 1288 (2577 / 2).
    const int x0 = (width - taken) / 2;
    const int y0 = (height - taken) / 2;
    std::vector<float> samples(static_cast<size_t>(taken) * static_cast<size_t>(taken));
    if (!raster->readSquare(x0, y0, taken, samples.data(), error)) {
        return {std::nullopt, "the heights cannot be read (" + error + ")"};
    }
    const std::optional<double> noData = raster->noData();
    auto valid = [&](float v) { return std::isfinite(v) && !(noData && static_cast<double>(v) == *noData); };
    float lowest = std::numeric_limits<float>::infinity();
    // The limits start inverted, so lowest is still infinite after the loop if no sample was
    // valid.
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
    // A flat raster has no range to divide by; with 1 its samples all become 0. Between 200 m and
    // 1000 m, a height of 600 m becomes 0.5.
    const float range = highest > lowest ? highest - lowest : 1.0f;
    for (float& v : samples) {
        v = valid(v) ? (v - lowest) / range : 0.0f;
    }
    ElevationMap map;
    map.side = side;
    map.samples = ResampleHeightMap({samples, static_cast<uint16_t>(taken)}, side);
    map.lowestMetres = lowest;
    map.highestMetres = highest;

    const std::optional<std::array<double, 6>> placement = raster->geoTransform();
    const bool placed = placement.has_value();
    // Without a placement a raster sample counts as one metre wide, so the spacing is simply the
    // stretch, and the map gets no georeference.
    const std::array<double, 6> transform = placement.value_or(std::array{0.0, 1.0, 0.0, 0.0, 0.0, -1.0});
    // The map's samples are `stretch` raster samples apart.
    const double stretch = static_cast<double>(taken - 1) / static_cast<double>(side - 1);
    // 3601 samples resampled to 1025 give a stretch of 3600 / 1024 = 3.515625; a crop gives 1. The
    // pixel width can be negative, a distance cannot.
    double spacing = std::abs(transform[1]) * stretch;
    if (placed && raster->geographic()) {
        const double centreLatitude = transform[3] + transform[5] * (y0 + taken / 2.0);
        // A degree of longitude shrinks with the cosine of the latitude: 1/3600 degree is about
        // 30.9 m at the equator and 15.5 m at 60 degrees.
        spacing *= kMetresPerDegree * std::cos(centreLatitude / kDegreesPerRadian);
    }
    map.spacingMetres = spacing;
    // A side of 1024 at 30 m makes 60 m per unit, so a range of 1200 m gets the height scale 20.
    const double metresPerUnit = static_cast<double>(side) * spacing / kExtent;
    map.trueHeightScale = metresPerUnit > 0.0 ? static_cast<float>((highest - lowest) / metresPerUnit) : 0.0f;
    if (placed) {
        Georeference reference;
        // The origin moves by the x0 columns and y0 rows cut away, in raster steps; the steps
        // themselves then grow by the stretch.
        reference.geoTransform = {transform[0] + x0 * transform[1] + y0 * transform[2],
                                  transform[1] * stretch,
                                  transform[2] * stretch,
                                  transform[3] + x0 * transform[4] + y0 * transform[5],
                                  transform[4] * stretch,
                                  transform[5] * stretch};
        reference.projection = raster->projection();
        map.georeference = reference;
    }
    return {std::move(map), {}};
}

void RefineElevationGrid(ElevationMap& map, uint8_t steps) {
    // steps becomes an int before it is negated, so 2 gives 0.25. The refined side must still fit
    // in 16 bits.
    const double finer = std::ldexp(1.0, -steps);
    map.side = static_cast<uint16_t>(map.side << steps);
    map.spacingMetres *= finer;
    if (map.georeference) {
        std::array<double, 6>& transform = map.georeference->geoTransform;
        // Entries 0 and 3 are the origin, which stays where it is.
        for (const size_t k : {1, 2, 4, 5}) {
            transform[k] *= finer;
        }
    }
}
