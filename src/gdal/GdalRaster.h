#pragma once
// An ElevationRaster read through GDAL: the module's side of GdalAccess::openRaster.
#include "terrain/GdalAccess.h"

#include <gdal.h>

#include <memory>
#include <string>

class GdalRaster : public ElevationRaster {
  public:
    // The raster at `path`, or nothing with `error` (GDAL's own words when it has them).
    static std::unique_ptr<ElevationRaster> open(const std::string& path, std::string& error);

    explicit GdalRaster(GDALDatasetH opened);
    ~GdalRaster() override;
    GdalRaster(const GdalRaster&) = delete;
    GdalRaster& operator=(const GdalRaster&) = delete;

    int width() const override;
    int height() const override;
    int bands() const override;
    bool readSquare(int x0, int y0, int side, float* samples, std::string& error) const override;
    std::optional<double> noData() const override;
    std::optional<std::array<double, 6>> geoTransform() const override;
    bool geographic() const override;
    std::string projection() const override;

  private:
    GDALDatasetH dataset_;
};
