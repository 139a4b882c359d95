#pragma once
// What the terrain core asks of GDAL. GDAL and its hundred libraries live in a module of their own
// (src/gdal, libhillscape-gdal.so), opened when elevation data is first read (GdalModule.h), so that
// the viewer does not load them at every start. Both sides are built together: the core and the
// module agree on kGdalAccessVersion, and a module of another version is not used.
#include "terrain/ElevationImport.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

inline constexpr uint32_t kGdalAccessVersion = 1;
// The one symbol the module exports: a function giving its GdalAccess.
inline constexpr char kGdalAccessSymbol[] = "HillscapeGdalAccess";

// A raster opened by GDAL, its first band read as heights.
class ElevationRaster {
  public:
    virtual ~ElevationRaster() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int bands() const = 0;
    // The square of `side` samples from (x0, y0), row by row; false with `error` when it cannot be read.
    virtual bool readSquare(int x0, int y0, int side, float* samples, std::string& error) const = 0;
    virtual std::optional<double> noData() const = 0;
    virtual std::optional<std::array<double, 6>> geoTransform() const = 0;
    virtual bool geographic() const = 0;
    virtual std::string projection() const = 0; // WKT, empty when the file has none
};

struct GdalAccess {
    uint32_t version;
    // The raster at `path` read with the drivers of the formats we take, or nothing with `error`.
    std::unique_ptr<ElevationRaster> (*openRaster)(const std::string& path, std::string& error);
    // A one-band 32-bit float GeoTIFF of side x side samples in metres, in memory; empty with `error`
    // when GDAL cannot make it.
    std::vector<uint8_t> (*geoTiff)(const float* metres, int side, const Georeference* reference,
                                    std::string& error);
};

using GdalAccessEntry = const GdalAccess* (*)();
