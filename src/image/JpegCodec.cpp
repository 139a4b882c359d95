/*
 * Decodes JPEG data held in memory through the TurboJPEG API. Reading the size and decoding each
 * create a decompressor of their own and pass through ReadHeader, which must succeed first: its
 * width, height and colour space determine the output buffer and pixel format. Handle destroys the
 * decompressor on every return path.
 */
#include "image/JpegCodec.h"

#include <turbojpeg.h>

#include <climits>
#include <memory>

namespace {
struct HandleDestroy {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleDestroy>;

struct JpegHeader {
    int width = 0;
    int height = 0;
    int colourspace = 0;
};

std::string Reason(tjhandle handle) {
    return std::string("JPEG: ") + tjGetErrorStr2(handle);
}

// Reads the header with handle; false with a reason when it cannot.
bool ReadHeader(tjhandle handle, std::span<const uint8_t> bytes, JpegHeader& header, std::string& reason) {
    // TurboJPEG takes the length as unsigned long; where that type has 32 bits, the cast below
    // would silently cut off a larger size.
    if (bytes.size() > ULONG_MAX) {
        reason = "JPEG: file too long";
        return false;
    }
    int subsampling = 0;
    if (tjDecompressHeader3(handle, bytes.data(), static_cast<unsigned long>(bytes.size()), &header.width,
                            &header.height, &subsampling, &header.colourspace) != 0) {
        reason = Reason(handle);
        return false;
    }
    if (header.width < 1 || header.height < 1) {
        reason = "JPEG: no pixels";
        return false;
    }
    return true;
}
} // namespace

bool IsJpeg(std::span<const uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

PictureSizeRead ReadJpegSize(std::span<const uint8_t> bytes) {
    Handle handle(tjInitDecompress());
    JpegHeader header;
    // This text is for a null handle, where || skips ReadHeader; when ReadHeader itself fails, it
    // replaces the text with its own reason.
    std::string reason = "JPEG: out of memory";
    if (!handle || !ReadHeader(handle.get(), bytes, header, reason)) {
        return SizeRefused(reason);
    }
    return {PictureSize{static_cast<uint32_t>(header.width), static_cast<uint32_t>(header.height)}, {}};
}

PictureDecode DecodeJpeg(std::span<const uint8_t> bytes) {
    Handle handle(tjInitDecompress());
    JpegHeader header;
    std::string reason = "JPEG: out of memory";
    if (!handle || !ReadHeader(handle.get(), bytes, header, reason)) {
        return DecodeRefused(reason);
    }
    // TurboJPEG cannot convert these two colour spaces to RGB, so they are turned away before the
    // buffer is allocated.
    if (header.colourspace == TJCS_CMYK || header.colourspace == TJCS_YCCK) {
        return DecodeRefused("JPEG: CMYK pictures are not read");
    }
    const bool grey = header.colourspace == TJCS_GRAY;
    const int channels = grey ? 1 : 3;
    // The product is formed in size_t because int would overflow: 50000 x 50000 x 3 is 7.5
    // billion.
    std::vector<uint8_t> pixels(size_t(header.width) * size_t(header.height) * channels);
    // The pitch of 0 asks for rows without padding, which is the layout the buffer was sized for.
    if (tjDecompress2(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), pixels.data(),
                      header.width, 0, header.height, grey ? TJPF_GRAY : TJPF_RGB,
                      TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0) {
        return DecodeRefused(Reason(handle.get()));
    }
    return {Picture(static_cast<uint32_t>(header.width), static_cast<uint32_t>(header.height), channels,
                    std::move(pixels), 255.0f),
            {}};
}
