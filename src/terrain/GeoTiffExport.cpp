#include "terrain/GeoTiffExport.h"

#include "terrain/AtomicFile.h"
#include "terrain/ExportError.h"

#include <cpl_vsi.h>
#include <gdal.h>

#include <atomic>
#include <memory>
#include <vector>

void WriteGeoTiff(const std::string& path, const ElevationMap& map, const HeightMapView& written) {
    static std::atomic<int> counter{0};
    const std::string memory = "/vsimem/hillscape-" + std::to_string(counter++) + ".tif";
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    GDALDatasetH dataset =
        driver ? GDALCreate(driver, memory.c_str(), written.size, written.size, 1, GDT_Float32, nullptr)
               : nullptr;
    if (!dataset) {
        throw ExportError("Can't write " + path + ": GDAL cannot make a GeoTIFF");
    }
    std::vector<float> metres(written.samples.size());
    for (size_t i = 0; i < metres.size(); ++i) {
        metres[i] = static_cast<float>(map.metresAt(written.samples[i]));
    }
    bool ok = true;
    if (map.georeference) {
        // A resampled map keeps the ground it covers: its samples lie further apart.
        std::array<double, 6> transform = map.georeference->geoTransform;
        const double stretch = static_cast<double>(map.side - 1) / static_cast<double>(written.size - 1);
        for (int i : {1, 2, 4, 5}) {
            transform[static_cast<size_t>(i)] *= stretch;
        }
        ok = GDALSetGeoTransform(dataset, transform.data()) == CE_None &&
             (map.georeference->projection.empty() ||
              GDALSetProjection(dataset, map.georeference->projection.c_str()) == CE_None);
    }
    ok = ok && GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Write, 0, 0, written.size, written.size,
                            metres.data(), written.size, written.size, GDT_Float32, 0, 0) == CE_None;
    GDALClose(dataset);
    vsi_l_offset length = 0;
    std::unique_ptr<GByte, void (*)(void*)> bytes(VSIGetMemFileBuffer(memory.c_str(), &length, TRUE),
                                                  VSIFree);
    if (!ok || !bytes) {
        throw ExportError("Can't write " + path + ": GDAL could not write the GeoTIFF");
    }
    AtomicFile file(path);
    file.write(bytes.get(), static_cast<size_t>(length));
    file.commit();
}
