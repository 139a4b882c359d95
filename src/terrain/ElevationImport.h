#pragma once
// Elevation data (GeoTIFF, SRTM .hgt, ESRI ASCII grid; GDAL's other formats are not read) as a height map of
// a chosen side, 16 to 8192. The raster's centred largest square is cropped to the side or resampled onto it
// (HeightMapResampling.h). Heights keep their metres: the map holds (elevation - lowest) / (highest -
// lowest), and trueHeightScale is the height scale at which the viewer's 512 units across show the land at
// its true relief, 512 units being side x spacing metres: heightScale = (highest - lowest) / (side x spacing
// / 512). Spacing in geographic coordinates is taken at the map's centre latitude (a degree of latitude
// 111320 m). No-data samples take the lowest height. Rasters over 16384 samples a side are refused before
// anything is read. GDAL is opened on the first load (GdalModule.h); when it cannot be, that is the error.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr uint16_t kSmallestElevationSide = 16;
inline constexpr uint16_t kLargestElevationSide = 8192;
inline constexpr uint32_t kLargestElevationRaster = 16384;

enum class ElevationFit { Resample, Crop };

struct Georeference {
    std::array<double, 6> geoTransform{}; // GDAL's: origin x, pixel width, row rotation, origin y, ...
    std::string projection;               // WKT, empty when the file has none
};

struct ElevationMap {
    std::vector<float> samples;
    uint16_t side = 0;
    double lowestMetres = 0.0;
    double highestMetres = 0.0;
    double spacingMetres = 0.0; // between two samples of the map
    float trueHeightScale = 0.0f;
    std::optional<Georeference> georeference; // of the map as cropped or resampled
    double metresAt(float sample) const { return lowestMetres + sample * (highestMetres - lowestMetres); }
};

struct ElevationLoad {
    std::optional<ElevationMap> map;
    std::string error; // why not, for the alert or stderr
};

ElevationLoad LoadElevation(const std::string& path, uint16_t side, ElevationFit fit);

// The facts of the map once subdivided by steps: the same ground and first sample, 2^steps times the
// samples a side, so the spacing and the georeference's sample size shrink as much and the true
// height scale stays. The samples are left to the caller, who subdivides them.
void RefineElevationGrid(ElevationMap& map, uint8_t steps);
