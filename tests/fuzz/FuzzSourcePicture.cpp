// A picture the user picks, as any bytes: decoding, the four tests and the luminance samples; and
// the same bytes as a texture, converted to 8-bit RGBA.
#include "image/PictureDecoding.h"
#include "image/TiffCodec.h"
#include "terrain/SourcePicture.h"
#include "terrain/SubdivisionRange.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {
void CheckSourcePicture(const uint8_t* data, size_t size) {
    SourcePictureLoad load = LoadSourcePictureFromMemory(data, size);
    if (!load.picture) {
        if (load.error.empty()) {
            __builtin_trap(); // refused without telling the user why
        }
        return;
    }
    const SourcePicture& picture = *load.picture;
    const uint16_t side = picture.size;
    if (side == 0 || side > 1024 || (side & (side - 1)) != 0 ||
        picture.samples.size() != size_t{side} * side) {
        __builtin_trap();
    }
    // Only a float TIFF's samples may lie outside [0, 1], and never be infinite or not a number.
    const bool floatSamples = IsTiff({data, size});
    for (float sample : picture.samples) {
        // Weights that add up to one may round a white pixel just past 1.
        if (!std::isfinite(sample) || (!floatSamples && !(sample >= 0.0f && sample <= 1.0000001f))) {
            __builtin_trap();
        }
    }
    SubdivisionRange range = SubdivisionRangeForSize(side);
    if ((side << range.minValue) < 16 || (side << range.maxValue) != 1024) {
        __builtin_trap();
    }
}

// Texture conversion, for any picture up to 64 pixels a side so that a run stays quick.
void CheckTexture(const uint8_t* data, size_t size) {
    PictureDecode decode = DecodePicture({data, size}, 64);
    if (!decode.picture) {
        if (decode.reason.empty()) {
            __builtin_trap();
        }
        return;
    }
    const Picture& picture = *decode.picture;
    if (picture.width() < 1 || picture.width() > 64 || picture.height() < 1 || picture.height() > 64 ||
        picture.rgba8().size() != picture.pixelCount() * 4) {
        __builtin_trap();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckSourcePicture(data, size);
    CheckTexture(data, size);
    return 0;
}
