#pragma once
// The fractal subdivision of the source samples, timed the way the panel shows it.
#include "terrain/Subdivision.h"

#include <cstdint>
#include <string>
#include <vector>

class TimedSubdivision {
  public:
    // Subdivides with the shared Timer running around the work alone.
    SubdividedHeightMap run(const std::vector<float>& source, uint16_t sourceSize, uint8_t steps, float h,
                            float f, int32_t seed, bool noisePerLevel);
    // The last run's time, as "%.4f ms".
    const std::string& timingText() const { return timingText_; }

  private:
    std::string timingText_;
};
