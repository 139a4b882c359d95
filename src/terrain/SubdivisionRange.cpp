#include "terrain/SubdivisionRange.h"

#include "terrain/Subdivision.h"

#include <algorithm>
#include <bit>
#include <cmath>

SubdivisionRange SubdivisionRangeForSize(uint16_t size, bool largeMaps) {
    const int levels = static_cast<int>(std::log2(static_cast<double>(std::max<uint16_t>(size, 1))));
    const int largest = std::countr_zero(largeMaps ? kMaxLargeHeightMapSize : kMaxHeightMapSize);
    const int minValue = std::max(std::countr_zero(kMinHeightMapSize) - levels, 0);
    const int maxValue = largest - levels;
    return SubdivisionRange{minValue, maxValue, maxValue - minValue + 1};
}
