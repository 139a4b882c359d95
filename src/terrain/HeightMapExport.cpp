/*
 * Encodes a height map as PNG, raw 16-bit samples or float TIFF. Each encoder builds the complete
 * file in memory, and WriteBytes then puts it on disk in one go, so an encoding error never
 * reaches the file. The PNG and raw forms share QuantisedHeights, while the TIFF keeps the floats
 * and goes through libtiff with callbacks that work on a MemoryStream. The overloads without a
 * range measure the map and pass the result on.
 */
#include "terrain/HeightMapExport.h"

#include "image/PngCodec.h"
#include "terrain/AtomicFile.h"
#include "terrain/ExportError.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Nine significant digits let a reader get back the same two floats, so heights are restored from
// the very range they were quantised with.
std::string RangeText(const HeightRange& range) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g %.9g", static_cast<double>(range.min),
                  static_cast<double>(range.max));
    return text;
}

const char* const kRangeComment = "height = min + value / 65535 * (max - min), min and max from HeightRange";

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
    // Grows only when the write ends past the last byte, because libtiff also goes back to fill in
    // earlier offsets. With 100 bytes held, 4 bytes written at 4 change the content but not the
    // length, while 20 bytes at 90 make it 110.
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
    // The offset is unsigned, so a negative one arrives wrapped round, and the sum wraps back to
    // the right place. A position past the end is allowed: the next write fills the gap with
    // zeros.
    stream->position = base + offset;
    return stream->position;
}

int CloseMemory(thandle_t) {
    return 0;
}

toff_t MemorySize(thandle_t handle) {
    return static_cast<MemoryStream*>(handle)->bytes.size();
}

// Returning 0 tells libtiff that the file can't be mapped, so it keeps to the read and write
// callbacks.
int MapNothing(thandle_t, void**, toff_t*) {
    return 0;
}

void UnmapNothing(thandle_t, void*, toff_t) {}

// Keeps the first message only, as later ones tend to be consequences of it. Returning 1 marks the
// error as handled, so libtiff's global handler does not print it as well. A message longer than
// the buffer is cut.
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

// Returns false on any failure, with the cause in stream.error if libtiff reported one. The tags
// come first because the scanlines are laid out by them, and the first call that fails stops all
// the rest.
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
        // TIFFWriteScanline takes a writable buffer, so each row is copied out of the map first.
        // In a map of side 16, row 3 starts at sample 48.
        std::copy_n(map.samples.begin() + static_cast<ptrdiff_t>(r) * size, size, row.begin());
        ok = TIFFWriteScanline(t, row.data(), r, 0) == 1;
    }
    // Flushing here writes the remaining data and the tags while a failure can still be returned;
    // TIFFClose, run by the unique_ptr afterwards, reports nothing.
    return ok && TIFFFlush(t) == 1;
}

void WriteBytes(const std::string& path, const void* data, size_t length) {
    AtomicFile file(path);
    file.write(data, length);
    file.commit();
}

} // namespace

HeightRange HeightRangeOf(const HeightMapView& map) {
    // Without samples the iterators below would point at the end and could not be read, so an
    // empty map gets the range 0 to 0.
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
        // A given range may be narrower than the map. Samples outside it are held at 0 or 65535
        // before the cast, which is undefined for values that don't fit.
        return static_cast<uint16_t>(std::clamp(step, 0.0, 65535.0));
    });
    return values;
}

void WriteHeightMapPng(const std::string& path, const HeightMapView& map) {
    WriteHeightMapPng(path, map, HeightRangeOf(map));
}

void WriteHeightMapPng(const std::string& path, const HeightMapView& map, const HeightRange& range) {
    const std::pair<std::string, std::string> texts[] = {{kHeightRangeKeyword, RangeText(range)},
                                                         {"Comment", kRangeComment}};
    const std::optional<std::vector<uint8_t>> png =
        EncodePng(Picture(map.size, map.size, 1, QuantisedHeights(map, range), 65535.0f), texts);
    if (!png) {
        throw ExportError("Can't write " + path + ": the PNG encoder failed");
    }
    WriteBytes(path, png->data(), png->size());
}

void WriteHeightMapR16(const std::string& path, const HeightMapView& map) {
    WriteHeightMapR16(path, map, HeightRangeOf(map));
}

void WriteHeightMapR16(const std::string& path, const HeightMapView& map, const HeightRange& range) {
    const std::vector<uint16_t> values = QuantisedHeights(map, range);
    std::vector<uint8_t> bytes(values.size() * 2);
    for (size_t i = 0; i < values.size(); ++i) {
        // Low byte first by shifting, whatever the machine's own order: 0x1234 is written as 34
        // 12.
        bytes[2 * i] = static_cast<uint8_t>(values[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(values[i] >> 8);
    }
    WriteBytes(path, bytes.data(), bytes.size());
}

void WriteHeightMapTiff(const std::string& path, const HeightMapView& map) {
    WriteHeightMapTiff(path, map, HeightRangeOf(map));
}

void WriteHeightMapTiff(const std::string& path, const HeightMapView& map, const HeightRange& range) {
    MemoryStream stream;
    if (!EncodeFloatTiff(map, range, stream)) {
        // Encoding can fail without libtiff having reported anything, hence the fallback text.
        throw ExportError("Can't write " + path + ": " +
                          (stream.error.empty() ? "TIFF encoding failed" : stream.error));
    }
    WriteBytes(path, stream.bytes.data(), stream.bytes.size());
}
