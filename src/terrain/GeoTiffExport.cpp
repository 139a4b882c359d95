/*
 * Turns the written samples into metres, has GDAL encode them in memory, and only then opens the
 * output file, so a missing GDAL or a failed encoding leaves the path untouched.
 */
#include "terrain/GeoTiffExport.h"

#include "terrain/AtomicFile.h"
#include "terrain/ExportError.h"
#include "terrain/GdalModule.h"

#include <optional>
#include <vector>

void WriteGeoTiff(const std::string& path, const ElevationMap& map, const HeightMapView& written) {
    std::string error;
    const GdalAccess* gdal = GdalModuleAccess(error);
    if (gdal == nullptr) {
        throw ExportError("Can't write " + path + ": " + error);
    }
    std::vector<float> metres(written.samples.size());
    for (size_t i = 0; i < metres.size(); ++i) {
        metres[i] = static_cast<float>(map.metresAt(written.samples[i]));
    }
    std::optional<Georeference> reference = map.georeference;
    if (reference) {
        // A resampled map keeps the ground it covers: its samples lie further apart.
        const double stretch = static_cast<double>(map.side - 1) / static_cast<double>(written.size - 1);
        // Elements 0 and 3 hold the origin and stay. With a map side of 1025 and a written size of
        // 513, stretch is 1024 / 512 = 2, so a 10 m step becomes 20 m.
        for (const size_t k : {1, 2, 4, 5}) {
            reference->geoTransform[k] *= stretch;
        }
    }
    const std::vector<uint8_t> bytes =
        gdal->geoTiff(metres.data(), written.size, reference ? &*reference : nullptr, error);
    if (bytes.empty()) {
        throw ExportError("Can't write " + path + ": " + error);
    }
    AtomicFile file(path);
    file.write(bytes.data(), bytes.size());
    file.commit();
}
