#include "terrain/SourcePicture.h"

#include "image/PictureDecoding.h"
#include "image/RegularFile.h"
#include "terrain/Sha256.h"
#include "terrain/WorldLimits.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace {

const char* const kNotAnImage = "The file selected doesn't seem to be a valid image file. Please try again.";
const char* const kNotSquare = "The image selected isn't square. Please try again.";
const char* const kTooBig = "The image selected is too big (max. 1024x1024). Please try again.";
const char* const kNotPowerOfTwo =
    "The image selected doesn't have power-of-two dimensions (at 72 DPI!!). Please try again.";

SourcePictureLoad Refused(const char* message, std::string cause = {}) {
    return SourcePictureLoad{std::nullopt, message, std::move(cause)};
}

// The first test that the picture's size fails, or nothing when it passes them all.
const char* SizeTestFailed(uint32_t width, uint32_t height) {
    if (width != height)
        return kNotSquare;
    if (width > kMaxHeightMapSize)
        return kTooBig;
    const double exponent = std::log2(static_cast<double>(width));
    if (exponent != std::trunc(exponent))
        return kNotPowerOfTwo;
    return nullptr;
}

// Every pixel, top row first, into its luminance. A grey pixel gives its grey level; a grey float
// picture (a height map written as float TIFF) gives its samples exactly, without the weights' rounding.
std::vector<float> Luminance(const Picture& picture) {
    const int colourStep = picture.hasColour() ? 1 : 0;
    std::vector<float> samples(picture.pixelCount());
    if (colourStep == 0 && std::holds_alternative<std::vector<float>>(picture.components())) {
        for (size_t i = 0; i < samples.size(); i++)
            samples[i] = picture.component(i, 0);
        return samples;
    }
    for (size_t i = 0; i < samples.size(); i++) {
        const float r = picture.component(i, 0);
        const float g = picture.component(i, colourStep);
        const float b = picture.component(i, 2 * colourStep);
        samples[i] = (r * 0.299f + g * 0.587f) + b * 0.114f;
    }
    return samples;
}

// The bytes are the whole file, or only its first bytes when it is longer than any picture can be.
SourcePictureLoad LoadFromBytes(std::span<const uint8_t> bytes, bool whole) {
    // The tests need only the header: nothing is decoded for a picture they refuse.
    const PictureSizeRead read = ReadPictureSize(bytes);
    if (!read.size)
        return Refused(kNotAnImage, read.reason);
    if (const char* message = SizeTestFailed(read.size->width, read.size->height))
        return Refused(message);
    if (!whole)
        return Refused(kNotAnImage, PictureFileTooLongReason(kMaxHeightMapSize));
    const PictureDecode decode = DecodePicture(bytes, kMaxHeightMapSize);
    if (!decode.picture)
        return Refused(kNotAnImage, decode.reason);
    std::vector<float> samples = Luminance(*decode.picture);
    // Heights beyond the range (or not finite) would overflow the noise, the erosion or an export.
    if (!std::all_of(samples.begin(), samples.end(),
                     [](float sample) { return std::abs(sample) <= kLargestPictureHeight; }))
        return Refused(kNotAnImage, "a sample lies outside the heights " +
                                        std::to_string(-kLargestPictureHeight) + " to " +
                                        std::to_string(kLargestPictureHeight));
    return SourcePictureLoad{SourcePicture{static_cast<uint16_t>(decode.picture->width()), std::move(samples),
                                           Sha256Hex(bytes.data(), bytes.size())},
                             {},
                             {}};
}

} // namespace

SourcePictureLoad LoadSourcePicture(const std::string& path) {
    const RegularFileRead file = ReadRegularFile(path, PictureFileLimit(kMaxHeightMapSize));
    if (!file.bytes)
        return Refused(kNotAnImage, file.cause);
    return LoadFromBytes(*file.bytes, !file.longerThanLimit);
}

SourcePictureLoad LoadSourcePictureFromMemory(const uint8_t* data, size_t length) {
    return LoadFromBytes({data, length}, true);
}

std::string RefusalWithCause(const SourcePictureLoad& load) {
    return load.error + (load.cause.empty() ? "" : " (" + load.cause + ")");
}
