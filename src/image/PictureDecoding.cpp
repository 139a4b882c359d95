/*
 * Chooses a decoder by asking each in turn whether it recognises the bytes, and puts the same
 * checks around whichever answers. The size is read first and held against the limit, and only
 * then are the pixels decoded. Files are read up to a length worked out from that same limit; a
 * longer one is not decoded, but its header is still consulted for a more exact reason.
 */
#include "image/PictureDecoding.h"

#include "image/BmpCodec.h"
#include "image/JpegCodec.h"
#include "image/NetpbmCodec.h"
#include "image/PngCodec.h"
#include "image/RegularFile.h"
#include "image/TiffCodec.h"

#include <string>

namespace {
// One format's entry points. readSize and decode are called only with bytes that recognises has
// accepted, and the codecs may rely on that.
struct Decoder {
    bool (*recognises)(std::span<const uint8_t>);
    PictureSizeRead (*readSize)(std::span<const uint8_t>);
    PictureDecode (*decode)(std::span<const uint8_t>, uint32_t maxSide);
};

// The wrapped decoder is a template argument, so each instance is a plain function that fits the
// table's pointer type.
template <PictureDecode (*decode)(std::span<const uint8_t>)>
PictureDecode IgnoringLimit(std::span<const uint8_t> bytes, uint32_t) {
    return decode(bytes);
}

// Tried from top to bottom, and the first match wins. A new format needs a row here and its
// extensions in PictureFileTypes.
const Decoder kDecoders[] = {
    {IsPng, ReadPngSize, DecodePng},
    {IsJpeg, ReadJpegSize, IgnoringLimit<DecodeJpeg>},
    {IsTiff, ReadTiffSize, IgnoringLimit<DecodeTiff>},
    {IsBmp, ReadBmpSize, IgnoringLimit<DecodeBmp>},
    {IsNetpbm, ReadNetpbmSize, IgnoringLimit<DecodeNetpbm>},
};

const char* const kUnknownFormat = "not a picture of a known format";

// A side of exactly maxSide is still accepted.
bool LargerThan(PictureSize size, uint32_t maxSide) {
    return size.width > maxSide || size.height > maxSide;
}

std::string TooLargeReason(uint32_t maxSide) {
    return "larger than " + std::to_string(maxSide) + " pixels a side";
}

const Decoder* DecoderFor(std::span<const uint8_t> bytes) {
    for (const Decoder& decoder : kDecoders) {
        if (decoder.recognises(bytes)) {
            return &decoder;
        }
    }
    return nullptr;
}
} // namespace

PictureSizeRead ReadPictureSize(std::span<const uint8_t> bytes) {
    const Decoder* decoder = DecoderFor(bytes);
    if (decoder == nullptr) {
        return SizeRefused(kUnknownFormat);
    }
    PictureSizeRead read = decoder->readSize(bytes);
    // A reader may hand on a zero side as the header gives it, as ReadTiffSize does without a
    // check of its own.
    if (read.size && (read.size->width == 0 || read.size->height == 0)) {
        return SizeRefused("no pixels");
    }
    return read;
}

PictureDecode DecodePicture(std::span<const uint8_t> bytes, uint32_t maxSide) {
    const PictureSizeRead read = ReadPictureSize(bytes);
    if (!read.size) {
        return DecodeRefused(read.reason);
    }
    const PictureSize size = *read.size;
    if (LargerThan(size, maxSide)) {
        return DecodeRefused(TooLargeReason(maxSide));
    }
    // DecoderFor cannot return null here: a size was read, so a decoder has already recognised
    // these same bytes.
    PictureDecode decode = DecoderFor(bytes)->decode(bytes, maxSide);
    // Decoders that read their header again must agree with the first reading.
    if (decode.picture &&
        (decode.picture->width() != size.width || decode.picture->height() != size.height)) {
        return DecodeRefused("the decoded size differs from the header's");
    }
    return decode;
}

size_t PictureFileLimit(uint32_t maxSide) {
    // This is 32 bytes a pixel, so a maxSide of 1024 gives 33554432 bytes.
    constexpr size_t kBytesPerPixel = 2 * 4 * sizeof(float);
    return size_t{maxSide} * maxSide * kBytesPerPixel;
}

std::string PictureFileTooLongReason(uint32_t maxSide) {
    return "longer than any file of a picture of at most " + std::to_string(maxSide) + " pixels a side";
}

PictureDecode DecodePictureFile(const std::string& path, uint32_t maxSide) {
    const RegularFileRead file = ReadRegularFile(path, PictureFileLimit(maxSide));
    if (!file.bytes) {
        return DecodeRefused(file.cause);
    }
    if (file.longerThanLimit) {
        // Only the header is read: the file's length alone refuses it.
        const PictureSizeRead read = ReadPictureSize(*file.bytes);
        // The bytes end at the limit, so a header that lies beyond it, as a TIFF directory can,
        // ends here with the reader's own reason.
        if (!read.size) {
            return DecodeRefused(read.reason);
        }
        return DecodeRefused(LargerThan(*read.size, maxSide) ? TooLargeReason(maxSide)
                                                             : PictureFileTooLongReason(maxSide));
    }
    return DecodePicture(*file.bytes, maxSide);
}

const std::vector<std::string>& PictureFileTypes() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<std::string> types = {"png", "jpg", "jpeg", "tif", "tiff",
                                                   "bmp", "pgm", "ppm",  "pnm"};
    return types;
}
