#include "terrain/HeightMapExport.h"

#include "terrain/AtomicFile.h"
#include "terrain/ExportError.h"

#include <spng.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

std::string RangeText(const HeightRange& range) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g %.9g", static_cast<double>(range.min),
                  static_cast<double>(range.max));
    return text;
}

const char* const kRangeComment = "height = min + value / 65535 * (max - min), min and max from HeightRange";

spng_text TextChunk(const char* keyword, const std::string& text) {
    spng_text chunk{};
    std::snprintf(chunk.keyword, sizeof chunk.keyword, "%s", keyword);
    chunk.type = SPNG_TEXT;
    chunk.length = text.size();
    chunk.text = const_cast<char*>(text.c_str()); // libspng copies the text
    return chunk;
}

void CheckPng(int error, const std::string& path) {
    if (error != 0) {
        throw ExportError("Can't write " + path + ": " + spng_strerror(error));
    }
}

// The whole PNG file in memory.
std::vector<uint8_t> EncodeGreyPng16(const std::vector<uint16_t>& values, uint32_t size,
                                     const std::string& rangeText, const std::string& path) {
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> context(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    if (!context) {
        throw ExportError("Can't write " + path + ": out of memory");
    }
    spng_ihdr header{size, size, 16, SPNG_COLOR_TYPE_GRAYSCALE, 0, 0, 0};
    const std::string comment = kRangeComment;
    spng_text texts[2] = {TextChunk(kHeightRangeKeyword, rangeText), TextChunk("Comment", comment)};
    CheckPng(spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1), path);
    CheckPng(spng_set_ihdr(context.get(), &header), path);
    CheckPng(spng_set_text(context.get(), texts, 2), path);
    // libspng takes 16-bit samples in the machine's byte order and stores them big-endian.
    CheckPng(spng_encode_image(context.get(), values.data(), values.size() * sizeof(uint16_t), SPNG_FMT_PNG,
                               SPNG_ENCODE_FINALIZE),
             path);
    size_t length = 0;
    int error = 0;
    std::unique_ptr<void, void (*)(void*)> png(spng_get_png_buffer(context.get(), &length, &error),
                                               std::free);
    CheckPng(error, path);
    const auto* bytes = static_cast<const uint8_t*>(png.get());
    return std::vector<uint8_t>(bytes, bytes + length);
}

// libtiff writes into memory, so the file itself goes through AtomicFile like every other export.
struct MemoryStream {
    std::vector<uint8_t> bytes;
    uint64_t position = 0;
    std::string error;
};

tmsize_t ReadNothing(thandle_t, void*, tmsize_t) {
    return 0;
}

tmsize_t WriteToMemory(thandle_t handle, void* data, tmsize_t size) {
    auto* stream = static_cast<MemoryStream*>(handle);
    const uint64_t end = stream->position + static_cast<uint64_t>(size);
    if (end > stream->bytes.size()) {
        stream->bytes.resize(end);
    }
    std::memcpy(stream->bytes.data() + stream->position, data, static_cast<size_t>(size));
    stream->position = end;
    return size;
}

toff_t SeekInMemory(thandle_t handle, toff_t offset, int whence) {
    auto* stream = static_cast<MemoryStream*>(handle);
    const uint64_t base = whence == SEEK_CUR   ? stream->position
                          : whence == SEEK_END ? stream->bytes.size()
                                               : 0;
    stream->position = base + offset;
    return stream->position;
}

int CloseMemory(thandle_t) {
    return 0;
}

toff_t MemorySize(thandle_t handle) {
    return static_cast<MemoryStream*>(handle)->bytes.size();
}

int MapNothing(thandle_t, void**, toff_t*) {
    return 0;
}

void UnmapNothing(thandle_t, void*, toff_t) {}

int KeepTiffError(TIFF*, void* user, const char* module, const char* format, va_list arguments) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    auto* stream = static_cast<MemoryStream*>(user);
    if (stream->error.empty()) {
        stream->error = std::string(module != nullptr ? module : "libtiff") + ": " + text;
    }
    return 1;
}

int IgnoreTiffWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

bool EncodeFloatTiff(const HeightMapView& map, const HeightRange& range, MemoryStream& stream) {
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                         TIFFOpenOptionsFree);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepTiffError, &stream);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreTiffWarning, &stream);
    std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(
        TIFFClientOpenExt("height map", "w", &stream, ReadNothing, WriteToMemory, SeekInMemory, CloseMemory,
                          MemorySize, MapNothing, UnmapNothing, options.get()),
        TIFFClose);
    if (!tiff) {
        return false;
    }
    const uint32_t size = map.size;
    TIFF* t = tiff.get();
    bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, size) && TIFFSetField(t, TIFFTAG_IMAGELENGTH, size) &&
              TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1) && TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 32) &&
              TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP) &&
              TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) &&
              TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
              TIFFSetField(t, TIFFTAG_SMINSAMPLEVALUE, static_cast<double>(range.min)) &&
              TIFFSetField(t, TIFFTAG_SMAXSAMPLEVALUE, static_cast<double>(range.max)) &&
              TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    std::vector<float> row(size);
    for (uint32_t r = 0; ok && r < size; ++r) {
        std::copy_n(map.samples.begin() + static_cast<ptrdiff_t>(r) * size, size, row.begin());
        ok = TIFFWriteScanline(t, row.data(), r, 0) == 1;
    }
    return ok && TIFFFlush(t) == 1;
}

void WriteBytes(const std::string& path, const void* data, size_t length) {
    AtomicFile file(path);
    file.write(data, length);
    file.commit();
}

} // namespace

HeightRange HeightRangeOf(const HeightMapView& map) {
    if (map.samples.empty()) {
        return {};
    }
    const auto [lowest, highest] = std::minmax_element(map.samples.begin(), map.samples.end());
    return {*lowest, *highest};
}

std::vector<uint16_t> QuantisedHeights(const HeightMapView& map, const HeightRange& range) {
    const double span = static_cast<double>(range.max) - static_cast<double>(range.min);
    const double scale = span > 0.0 ? 65535.0 / span : 0.0;
    std::vector<uint16_t> values(map.samples.size());
    std::transform(map.samples.begin(), map.samples.end(), values.begin(), [&](float sample) {
        const double step = std::round((static_cast<double>(sample) - range.min) * scale);
        return static_cast<uint16_t>(std::clamp(step, 0.0, 65535.0));
    });
    return values;
}

void WriteHeightMapPng(const std::string& path, const HeightMapView& map) {
    const HeightRange range = HeightRangeOf(map);
    const std::vector<uint8_t> png =
        EncodeGreyPng16(QuantisedHeights(map, range), map.size, RangeText(range), path);
    WriteBytes(path, png.data(), png.size());
}

void WriteHeightMapR16(const std::string& path, const HeightMapView& map) {
    const std::vector<uint16_t> values = QuantisedHeights(map, HeightRangeOf(map));
    std::vector<uint8_t> bytes(values.size() * 2);
    for (size_t i = 0; i < values.size(); ++i) {
        bytes[2 * i] = static_cast<uint8_t>(values[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(values[i] >> 8);
    }
    WriteBytes(path, bytes.data(), bytes.size());
}

void WriteHeightMapTiff(const std::string& path, const HeightMapView& map) {
    MemoryStream stream;
    if (!EncodeFloatTiff(map, HeightRangeOf(map), stream)) {
        throw ExportError("Can't write " + path + ": " +
                          (stream.error.empty() ? "TIFF encoding failed" : stream.error));
    }
    WriteBytes(path, stream.bytes.data(), stream.bytes.size());
}
