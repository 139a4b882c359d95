#include "terrain/SubdivisionRange.h"

#include <algorithm>
#include <cmath>

SubdivisionRange SubdivisionRangeForSize(uint16_t size) {
    const int levels = static_cast<int>(std::log2(static_cast<double>(std::max<uint16_t>(size, 1))));
    const int minValue = std::max(4 - levels, 0);
    const int maxValue = 10 - levels;
    return SubdivisionRange{minValue, maxValue, maxValue - minValue + 1};
}
