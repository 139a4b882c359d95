#pragma once
// How a file becomes the terrain without subdivision: the side and range of a .r16, which the file
// does not hold, and the side and fit of the map made from elevation data. The command line sets
// them at start, the panel afterwards.
#include "terrain/ElevationImport.h"
#include "terrain/HeightMapImport.h"

#include <cstdint>

class OpeningChoices {
  public:
    const R16Layout& r16Layout() const { return r16Layout_; }
    void setR16Layout(const R16Layout& layout) { r16Layout_ = layout; }
    uint16_t elevationSide() const { return elevationSide_; }
    // Only a power of two from kSmallestElevationSide to kLargestElevationSide, as the grids are drawn:
    // std::invalid_argument for any other side, and the side stays.
    void setElevationSide(uint16_t side);
    ElevationFit elevationFit() const { return elevationFit_; }
    void setElevationFit(ElevationFit fit) { elevationFit_ = fit; }

  private:
    R16Layout r16Layout_;
    uint16_t elevationSide_ = 1024;
    ElevationFit elevationFit_ = ElevationFit::Resample;
};
