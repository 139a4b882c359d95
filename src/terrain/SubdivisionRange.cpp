#include "terrain/SubdivisionRange.h"

#include "terrain/Subdivision.h"

#include <algorithm>

SubdivisionRange SubdivisionRangeForSize(uint16_t size, bool largeMaps) {
    const uint32_t largest = largeMaps ? kMaxLargeHeightMapSize : kMaxHeightMapSize;
    const uint32_t side = std::max<uint16_t>(size, 1);
    int minValue = 0;
    while ((side << minValue) < kMinHeightMapSize) {
        ++minValue;
    }
    // Sides need not be powers of two (elevation data): every step doubles the side.
    int maxValue = 0;
    while ((side << (maxValue + 1)) <= largest) {
        ++maxValue;
    }
    return SubdivisionRange{minValue, maxValue, maxValue - minValue + 1};
}
