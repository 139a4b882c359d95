/*
 * Builds a one-band float GeoTIFF in GDAL's memory file system and returns its bytes, or an empty
 * vector with a message in error. A step that fails skips the later ones, but the dataset is still
 * closed and its memory file taken back.
 */
#include "gdal/GdalGeoTiff.h"

#include <cpl_vsi.h>
#include <gdal.h>

#include <atomic>
#include <memory>

std::vector<uint8_t> GdalGeoTiff(const float* metres, int side, const Georeference* reference,
                                 std::string& error) {
    static std::atomic<int> counter{0};
    // The atomic counter gives each call its own file name, so calls on several threads do not
    // write into one another's file.
    const std::string memory = "/vsimem/hillscape-" + std::to_string(counter++) + ".tif";
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    GDALDatasetH dataset =
        driver ? GDALCreate(driver, memory.c_str(), side, side, 1, GDT_Float32, nullptr) : nullptr;
    if (!dataset) {
        error = "GDAL cannot make a GeoTIFF";
        return {};
    }
    bool ok = true;
    if (reference != nullptr) {
        std::array<double, 6> transform = reference->geoTransform;
        ok = GDALSetGeoTransform(dataset, transform.data()) == CE_None &&
             (reference->projection.empty() ||
              GDALSetProjection(dataset, reference->projection.c_str()) == CE_None);
    }
    // GDAL takes the samples to write through a pointer to non-const; it only reads them.
    ok = ok && GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Write, 0, 0, side, side,
                            const_cast<float*>(metres), side, side, GDT_Float32, 0, 0) == CE_None;
    // Closing flushes what GDAL still holds, so it comes before the buffer is taken.
    GDALClose(dataset);
    vsi_l_offset length = 0;
    // TRUE unlinks the file and hands over its buffer, which is why VSIFree must release it.
    std::unique_ptr<GByte, void (*)(void*)> bytes(VSIGetMemFileBuffer(memory.c_str(), &length, TRUE),
                                                  VSIFree);
    if (!ok || !bytes) {
        error = "GDAL could not write the GeoTIFF";
        return {};
    }
    return {bytes.get(), bytes.get() + length};
}
