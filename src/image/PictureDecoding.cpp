#include "image/PictureDecoding.h"

#include "image/BmpCodec.h"
#include "image/JpegCodec.h"
#include "image/MappedFile.h"
#include "image/NetpbmCodec.h"
#include "image/PngCodec.h"
#include "image/TiffCodec.h"

#include <string>

namespace {
struct Decoder {
    bool (*recognises)(std::span<const uint8_t>);
    PictureSizeRead (*readSize)(std::span<const uint8_t>);
    PictureDecode (*decode)(std::span<const uint8_t>, uint32_t maxSide);
};

template <PictureDecode (*decode)(std::span<const uint8_t>)>
PictureDecode IgnoringLimit(std::span<const uint8_t> bytes, uint32_t) {
    return decode(bytes);
}

const Decoder kDecoders[] = {
    {IsPng, ReadPngSize, DecodePng},
    {IsJpeg, ReadJpegSize, IgnoringLimit<DecodeJpeg>},
    {IsTiff, ReadTiffSize, IgnoringLimit<DecodeTiff>},
    {IsBmp, ReadBmpSize, IgnoringLimit<DecodeBmp>},
    {IsNetpbm, ReadNetpbmSize, IgnoringLimit<DecodeNetpbm>},
};

const char* const kUnknownFormat = "not a picture of a known format";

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
    if (size.width > maxSide || size.height > maxSide) {
        return DecodeRefused("larger than " + std::to_string(maxSide) + " pixels a side");
    }
    PictureDecode decode = DecoderFor(bytes)->decode(bytes, maxSide);
    // Decoders that read their header again must agree with the first reading.
    if (decode.picture &&
        (decode.picture->width() != size.width || decode.picture->height() != size.height)) {
        return DecodeRefused("the decoded size differs from the header's");
    }
    return decode;
}

PictureDecode DecodePictureFile(const std::string& path, uint32_t maxSide) {
    const MappedFile file(path);
    if (!file.opened()) {
        return DecodeRefused("can't read the file");
    }
    return DecodePicture(file.bytes(), maxSide);
}

const std::vector<std::string>& PictureFileTypes() {
    static const std::vector<std::string> types = {"png", "jpg", "jpeg", "tif", "tiff",
                                                   "bmp", "pgm", "ppm",  "pnm"};
    return types;
}
