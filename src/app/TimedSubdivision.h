#pragma once
// The fractal subdivision of the source samples, timed the way the panel shows it.
#include "terrain/Subdivision.h"
#include "terrain/TerrainRecipe.h"

#include <cstdint>
#include <string>
#include <vector>

class TimedSubdivision {
  public:
    // Subdivides as the recipe says (SubdivideForRecipe), with the shared Timer running around the work
    // alone.
    SubdividedHeightMap run(const TerrainRecipe& recipe, const std::vector<float>& source,
                            uint16_t sourceSize);
    // A run made elsewhere (beside the view) took this long.
    void ranFor(double milliseconds);
    // The last run's time, as "%.4f ms".
    const std::string& timingText() const { return timingText_; }

  private:
    std::string timingText_;
};
