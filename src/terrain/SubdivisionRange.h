#pragma once
// The subdivision slider's range for a picture of side size: the height map's side,
// size x 2^steps, stays between 16 and 1024, or 8192 with "Large maps" on.
#include <cstdint>

struct SubdivisionRange {
    int minValue;
    int maxValue;
    int numberOfTickMarks;
};
SubdivisionRange SubdivisionRangeForSize(uint16_t size, bool largeMaps = false);
