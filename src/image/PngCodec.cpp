/*
 * Decodes PNG data to four channels of 8 or 16 bits through libspng, and encodes integer pictures
 * as PNG files in memory. The size query and the decoder prepare their context in the same way and
 * differ in the largest side they let through. Each context has one owner that frees it on every
 * return. Encoding keeps the picture's channel count while decoding does not: a grey picture is
 * written as grey and comes back as RGBA.
 */
#include "image/PngCodec.h"

#include <spng.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {
// Ancillary chunks (text, colour profiles) inflating to more than this, one or all together, make a
// hostile file, not a picture. libspng refuses a chunk limit above the total one.
constexpr size_t kChunkSizeLimit = size_t{8} << 20;
constexpr size_t kChunkCacheLimit = size_t{16} << 20;
static_assert(kChunkSizeLimit <= kChunkCacheLimit);

struct ContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

std::string Reason(int error) {
    return std::string("PNG: ") + spng_strerror(error);
}

// The context refers to the caller's bytes without copying them, so they have to outlive it. The
// limits are set before the data, so they already hold when the first chunk is read.
Context Decoder(std::span<const uint8_t> bytes, uint32_t maxSide) {
    Context context(spng_ctx_new(0));
    // A limit that does not take would leave the chunks unbounded: no context then.
    if (context && (spng_set_image_limits(context.get(), maxSide, maxSide) != 0 ||
                    spng_set_chunk_limits(context.get(), kChunkSizeLimit, kChunkCacheLimit) != 0 ||
                    spng_set_png_buffer(context.get(), bytes.data(), bytes.size()) != 0)) {
        context.reset();
    }
    return context;
}

// Component and format have to agree, uint8_t with RGBA8 and uint16_t with RGBA16, because the
// decoder writes by format into a vector sized by Component.
template <class Component>
PictureDecode Decoded(spng_ctx* context, const spng_ihdr& header, int format, float componentMax) {
    size_t length = 0;
    if (int error = spng_decoded_image_size(context, format, &length)) {
        return DecodeRefused(Reason(error));
    }
    // The length is in bytes: a 10 x 10 picture in RGBA16 takes 800 bytes, which makes 400
    // components.
    std::vector<Component> components(length / sizeof(Component));
    // The flag turns a tRNS chunk into alpha values; without it such pixels would come out opaque.
    if (int error = spng_decode_image(context, components.data(), length, format, SPNG_DECODE_TRNS)) {
        return DecodeRefused(Reason(error));
    }
    return {Picture(header.width, header.height, 4, std::move(components), componentMax), {}};
}

// The table is ordered by channel count, so channels has to be 1 to 4; 3 gives truecolour.
int ColourType(int channels) {
    constexpr int types[] = {SPNG_COLOR_TYPE_GRAYSCALE, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA,
                             SPNG_COLOR_TYPE_TRUECOLOR, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA};
    return types[channels - 1];
}
} // namespace

bool IsPng(std::span<const uint8_t> bytes) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The length is tested first, so the comparison stays inside the data.
    return bytes.size() >= 8 && std::memcmp(bytes.data(), signature, 8) == 0;
}

PictureSizeRead ReadPngSize(std::span<const uint8_t> bytes) {
    // The largest sides the format allows: the header is read whatever size it claims.
    Context context = Decoder(bytes, 0x7fffffff);
    spng_ihdr header{};
    if (!context) {
        return SizeRefused("PNG: the decoder could not be set up");
    }
    if (int error = spng_get_ihdr(context.get(), &header)) {
        return SizeRefused(Reason(error));
    }
    return {PictureSize{header.width, header.height}, {}};
}

PictureDecode DecodePng(std::span<const uint8_t> bytes, uint32_t maxSide) {
    Context context = Decoder(bytes, maxSide);
    spng_ihdr header{};
    if (!context) {
        return DecodeRefused("PNG: the decoder could not be set up");
    }
    if (int error = spng_get_ihdr(context.get(), &header)) {
        return DecodeRefused(Reason(error));
    }
    // Depths of 1, 2 and 4 are widened to 8 bits by the output format, so 255 is the right maximum
    // for everything but 16.
    if (header.bit_depth == 16) {
        return Decoded<uint16_t>(context.get(), header, SPNG_FMT_RGBA16, 65535.0f);
    }
    return Decoded<uint8_t>(context.get(), header, SPNG_FMT_RGBA8, 255.0f);
}

std::optional<std::vector<uint8_t>> EncodePng(const Picture& picture,
                                              std::span<const std::pair<std::string, std::string>> texts) {
    // PNG has no floating-point samples.
    if (std::holds_alternative<std::vector<float>>(picture.components())) {
        return std::nullopt;
    }
    Context context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context) {
        return std::nullopt;
    }
    // Has to be set before encoding, since the finished file is fetched from the context's own
    // buffer below.
    spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1);
    const bool sixteenBit = std::holds_alternative<std::vector<uint16_t>>(picture.components());
    spng_ihdr header{};
    header.width = picture.width();
    header.height = picture.height();
    header.bit_depth = sixteenBit ? 16 : 8;
    header.color_type = static_cast<uint8_t>(ColourType(picture.channels()));
    // std::visit needs one return type for all the component types, hence the untyped pointer and
    // the length in bytes. The pointer leads into the picture itself; nothing is copied.
    const auto [data, length] = std::visit(
        [](const auto& values) {
            return std::pair{static_cast<const void*>(values.data()), values.size() * sizeof(values[0])};
        },
        picture.components());
    std::vector<spng_text> chunks(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        // The keyword field has a fixed size: a longer keyword is cut, and the result still ends
        // in a zero byte.
        std::snprintf(chunks[i].keyword, sizeof chunks[i].keyword, "%s", texts[i].first.c_str());
        chunks[i].type = SPNG_TEXT;
        chunks[i].length = texts[i].second.size();
        chunks[i].text = const_cast<char*>(texts[i].second.c_str()); // libspng copies the text
    }
    // The first failure skips the remaining calls, and an empty list of texts skips the text call.
    // SPNG_FMT_PNG says the samples are laid out as the header declares, with 16-bit ones in the
    // machine's byte order, and the finalize flag completes the file in the same call.
    if (spng_set_ihdr(context.get(), &header) != 0 ||
        (!chunks.empty() &&
         spng_set_text(context.get(), chunks.data(), static_cast<uint32_t>(chunks.size())) != 0) ||
        spng_encode_image(context.get(), data, length, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) {
        return std::nullopt;
    }
    int error = 0;
    size_t size = 0;
    // The buffer now belongs to this function, not to the context. It came from the C allocator,
    // so std::free has to release it.
    std::unique_ptr<void, decltype(&std::free)> png(spng_get_png_buffer(context.get(), &size, &error),
                                                    std::free);
    if (!png || error != 0) {
        return std::nullopt;
    }
    const auto* begin = static_cast<const uint8_t*>(png.get());
    return std::vector<uint8_t>(begin, begin + size);
}
