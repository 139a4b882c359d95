#include "app/TimedSubdivision.h"

#include "engine/StringFormat.h"
#include "engine/Timer.h"

SubdividedHeightMap TimedSubdivision::run(const std::vector<float>& source, uint16_t sourceSize,
                                          uint8_t steps, float h, float f, int32_t seed, bool noisePerLevel) {
    Timer(true);
    SubdividedHeightMap result = SubdivideHeightMap(source, sourceSize, steps, h, f, &seed, noisePerLevel);
    double ms = static_cast<double>(static_cast<float>(Timer(false))) / 1000000.0;
    timingText_ = FormatString("%.4f ms", ms);
    return result;
}
