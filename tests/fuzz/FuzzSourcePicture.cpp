// A picture the user picks, as any bytes: decoding, the four tests and the luminance samples.
#include "terrain/SourcePicture.h"
#include "terrain/SubdivisionRange.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SourcePictureLoad load = LoadSourcePictureFromMemory(data, size);
    if (!load.picture) {
        if (load.error.empty()) {
            __builtin_trap(); // refused without telling the user why
        }
        return 0;
    }
    const SourcePicture& picture = *load.picture;
    const uint16_t side = picture.size;
    if (side == 0 || side > 1024 || (side & (side - 1)) != 0 ||
        picture.samples.size() != size_t{side} * side) {
        __builtin_trap();
    }
    for (float sample : picture.samples) {
        // Weights that add up to one may round a white pixel just past 1.
        if (!(sample >= 0.0f && sample <= 1.0000001f)) {
            __builtin_trap();
        }
    }
    SubdivisionRange range = SubdivisionRangeForSize(side);
    if ((side << range.minValue) < 16 || (side << range.maxValue) != 1024) {
        __builtin_trap();
    }
    return 0;
}
