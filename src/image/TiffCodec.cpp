/*
 * Decodes grey and RGB pictures from TIFF data in memory through libtiff. The library reaches the
 * data through client procedures that share one source object, which also keeps the first error
 * message for the caller. Opening weighs the file's tags before libtiff parses them; then the
 * layout is read and checked, and it decides the component type with which strips or tiles are
 * read and copied into place. The source has to outlive the open file, because closing still calls
 * back into it.
 */
#include "image/TiffCodec.h"

#include "image/TiffDirectory.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {
// No single block libtiff asks for while reading a picture of at most 1024 x 1024 comes near this.
constexpr tmsize_t kLargestAllocation = tmsize_t{64} << 20;

// The bytes libtiff reads through its client procedures, and the first error it reported.
struct MemorySource {
    std::span<const uint8_t> bytes;
    // May stand past the end after a seek; Read then delivers nothing.
    uint64_t offset = 0;
    std::string error;
};

// The handle is the pointer that Open passes to libtiff as client data.
MemorySource& Source(thandle_t handle) {
    return *static_cast<MemorySource*>(handle);
}

tmsize_t Read(thandle_t handle, void* buffer, tmsize_t size) {
    MemorySource& source = Source(handle);
    if (size < 0 || source.offset >= source.bytes.size()) {
        return 0;
    }
    // A read across the end is cut short: 10 bytes asked for at offset 95 of 100 give 5.
    const uint64_t count =
        std::min<uint64_t>(static_cast<uint64_t>(size), source.bytes.size() - source.offset);
    std::memcpy(buffer, source.bytes.data() + source.offset, count);
    source.offset += count;
    return static_cast<tmsize_t>(count);
}

// The file is opened for reading only, so no bytes are ever taken.
tmsize_t Write(thandle_t, void*, tmsize_t) {
    return 0;
}

toff_t Seek(thandle_t handle, toff_t offset, int whence) {
    MemorySource& source = Source(handle);
    const uint64_t base = whence == SEEK_CUR ? source.offset : whence == SEEK_END ? source.bytes.size() : 0;
    // The offset is unsigned, so the test comes before the addition, which could otherwise wrap
    // round to a small, valid-looking position.
    if (offset > UINT64_MAX - base) {
        return static_cast<toff_t>(-1);
    }
    source.offset = base + offset;
    return source.offset;
}

// The bytes belong to the caller, so there is nothing to release, here or in Unmap.
int Close(thandle_t) {
    return 0;
}

toff_t Size(thandle_t handle) {
    return Source(handle).bytes.size();
}

// Gives libtiff the caller's memory itself, so it can read without copying through Read. The cast
// only satisfies the interface: in read mode libtiff does not write to the mapping.
int Map(thandle_t handle, void** base, toff_t* size) {
    MemorySource& source = Source(handle);
    *base = const_cast<uint8_t*>(source.bytes.data());
    *size = source.bytes.size();
    return 1;
}

void Unmap(thandle_t, void*, toff_t) {}

// The format comes from libtiff, like the arguments.
[[gnu::format(printf, 4, 0)]] int KeepFirstError(TIFF*, void* handle, const char* module, const char* format,
                                                 va_list arguments) {
    MemorySource& source = Source(handle);
    // Later messages are dropped, so the reason shown is the first thing that went wrong.
    if (source.error.empty()) {
        char text[256];
        // Cuts the message at 255 characters and always ends it.
        std::vsnprintf(text, sizeof text, format, arguments);
        source.error = std::string("TIFF: ") + (module ? module : "") + ": " + text;
    }
    // A non-zero result tells libtiff that the message has been dealt with, so its process-wide
    // handlers, which print to standard error by default, are not called.
    return 1;
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using Tiff = std::unique_ptr<TIFF, TiffClose>;

// Null when the file is refused or cannot be opened. The error may still be empty then, for
// instance when the options cannot be allocated, which is why callers go through Reason with a
// fallback.
Tiff Open(MemorySource& source) {
    if (const auto refusal = TiffTagsRefusal(TiffTagCostOf(source.bytes), source.bytes.size())) {
        source.error = "TIFF: " + *refusal;
        return nullptr;
    }
    std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                             TIFFOpenOptionsFree);
    if (!options) {
        return nullptr;
    }
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kLargestAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepFirstError, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreWarning, &source);
    // libtiff takes over the settings while opening, so the options may be freed on return. The
    // name only appears in messages.
    return Tiff(TIFFClientOpenExt("picture", "r", &source, Read, Write, Seek, Close, Size, Map, Unmap,
                                  options.get()));
}

std::string Reason(const MemorySource& source, const char* fallback) {
    return source.error.empty() ? std::string("TIFF: ") + fallback : source.error;
}

// How the first image stores its samples.
struct Layout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t channels = 0;
    uint16_t bits = 0;
    uint16_t format = SAMPLEFORMAT_UINT;
};

// The layout, or a reason why this reader does not take the file.
const char* ReadLayout(TIFF* tiff, Layout& layout) {
    uint16_t photometric = 0;
    uint16_t planar = PLANARCONFIG_CONTIG;
    // These three have no default value, so a file without one of them cannot be interpreted.
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width) ||
        !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height) ||
        !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) {
        return "no width, length or photometric interpretation";
    }
    // Missing tags take the standard's defaults. A file that leaves out the bits per sample
    // therefore counts as 1 bit and is refused below.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.channels);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &layout.format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    // The second or fourth channel is handed on as alpha. Palette pictures and grey ones where 0
    // means white match neither line and are refused.
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK && (layout.channels == 1 || layout.channels == 2);
    const bool rgb = photometric == PHOTOMETRIC_RGB && (layout.channels == 3 || layout.channels == 4);
    if (!grey && !rgb) {
        return "only greyscale and RGB pictures are read";
    }
    const bool integer = layout.format == SAMPLEFORMAT_UINT && (layout.bits == 8 || layout.bits == 16);
    const bool real = layout.format == SAMPLEFORMAT_IEEEFP && layout.bits == 32;
    if (!integer && !real) {
        return "only 8- and 16-bit unsigned and 32-bit float samples are read";
    }
    // With a single channel, separate planes and interleaved samples are the same bytes, so the
    // setting does not matter.
    if (planar != PLANARCONFIG_CONTIG && layout.channels > 1) {
        return "only interleaved samples are read";
    }
    if (layout.width < 1 || layout.height < 1) {
        return "no pixels";
    }
    return nullptr;
}

// Copies the rows of one strip or tile, blockWidth pixels wide, into the picture at (x, y).
template <class Component>
void CopyBlock(const std::vector<uint8_t>& block, uint32_t blockWidth, uint32_t blockHeight, uint32_t x,
               uint32_t y, const Layout& layout, std::vector<Component>& out) {
    const size_t pixelBytes = size_t{layout.channels} * sizeof(Component);
    // Tiles may reach past the right and bottom edges: with a picture 20 wide and tiles 16 wide,
    // the tile at x = 16 gives only 4 columns. x and y always lie inside the picture, so the
    // subtractions cannot wrap.
    const uint32_t columns = std::min(blockWidth, layout.width - x);
    const uint32_t rows = std::min(blockHeight, layout.height - y);
    for (uint32_t r = 0; r < rows; ++r) {
        // The two row lengths differ: the target advances by the picture's width, the source by
        // the full block width, padding included.
        std::memcpy(out.data() + (size_t{y + r} * layout.width + x) * layout.channels,
                    block.data() + size_t{r} * blockWidth * pixelBytes, columns * pixelBytes);
    }
}

// Every strip or tile of the image, decoded into out; false when libtiff fails on one.
template <class Component> bool ReadBlocks(TIFF* tiff, const Layout& layout, std::vector<Component>& out) {
    const bool tiled = TIFFIsTiled(tiff);
    // A strip spans the whole width, so for strips the inner loop below runs once per row of
    // blocks.
    uint32_t blockWidth = layout.width;
    uint32_t blockHeight = 0;
    if (tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &blockWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &blockHeight);
    } else {
        // The default is the largest 32-bit number, meaning one strip for the whole picture.
        // Cutting it to the height gives the true row count and keeps the loop's step from
        // overflowing.
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &blockHeight);
        blockHeight = std::min(blockHeight, layout.height);
    }
    const tmsize_t blockBytes = tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
    // What CopyBlock may read from one block. libtiff's own block size has to be at least this, or
    // the copy would run past the buffer.
    const uint64_t needed = uint64_t{blockWidth} * blockHeight * layout.channels * sizeof(Component);
    // Tile sides are multiples of 16: a tile beyond the picture's sides so rounded is hostile, so the
    // block read costs no more than the picture itself, whatever its directory claims.
    constexpr uint32_t kTileStep = 16;
    const auto rounded = [](uint32_t side) {
        // A side of 20 gives 32. The sum is made in 64 bits, so it cannot wrap for the largest
        // sides.
        return (uint64_t{side} + kTileStep - 1) / kTileStep * kTileStep;
    };
    // A block side of 0 has to be refused here, since the loops below would never advance.
    if (blockWidth < 1 || blockHeight < 1 || blockBytes <= 0 || uint64_t(blockBytes) < needed ||
        blockBytes > kLargestAllocation || blockWidth > rounded(layout.width) ||
        blockHeight > rounded(layout.height)) {
        return false;
    }
    std::vector<uint8_t> block(static_cast<size_t>(blockBytes));
    for (uint32_t y = 0; y < layout.height; y += blockHeight) {
        for (uint32_t x = 0; x < layout.width; x += blockWidth) {
            const tmsize_t read =
                tiled ? TIFFReadTile(tiff, block.data(), x, y, 0, 0)
                      : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, y, 0), block.data(), blockBytes);
            const uint32_t rows = std::min(blockHeight, layout.height - y);
            // The last strip may hold fewer rows: a height of 10 with 4 rows a strip leaves 2, and
            // only those are demanded. If a shorter read were accepted, bytes of an earlier strip
            // still in the buffer would end up in the picture.
            if (read < 0 || (!tiled && uint64_t(read) < uint64_t{rows} * blockWidth * layout.channels *
                                                            sizeof(Component))) {
                return false;
            }
            CopyBlock(block, blockWidth, blockHeight, x, y, layout, out);
        }
    }
    return true;
}

// Component has to match the layout's format and bits, as DecodeTiff chooses it; the block sizes
// and copies are computed from its size.
template <class Component>
PictureDecode Decoded(TIFF* tiff, const Layout& layout, float componentMax, const MemorySource& source) {
    std::vector<Component> components(size_t{layout.width} * layout.height * layout.channels);
    if (!ReadBlocks(tiff, layout, components)) {
        return DecodeRefused(Reason(source, "broken image data"));
    }
    if constexpr (std::is_same_v<Component, float>) {
        // Float samples are used unscaled, and Picture::rgba8 clamps and rounds them. A NaN would
        // pass through the clamp, and rounding it has no defined result.
        if (!std::all_of(components.begin(), components.end(), [](float v) { return std::isfinite(v); })) {
            return DecodeRefused("TIFF: a sample is not a finite number");
        }
    }
    return {Picture(layout.width, layout.height, layout.channels, std::move(components), componentMax), {}};
}
} // namespace

bool IsTiff(std::span<const uint8_t> bytes) {
    return TiffHeaderVariant(bytes).has_value();
}

// Asks only for the two sides and not for a layout this reader supports, so a picture whose size
// is reported here may still be refused by DecodeTiff.
PictureSizeRead ReadTiffSize(std::span<const uint8_t> bytes) {
    MemorySource source{bytes, 0, {}};
    Tiff tiff = Open(source);
    uint32_t width = 0, height = 0;
    if (!tiff || !TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height)) {
        return SizeRefused(Reason(source, "no image header"));
    }
    return {PictureSize{width, height}, {}};
}

PictureDecode DecodeTiff(std::span<const uint8_t> bytes) {
    // Declared before the file handle so that it is destroyed after it.
    MemorySource source{bytes, 0, {}};
    Tiff tiff = Open(source);
    if (!tiff) {
        return DecodeRefused(Reason(source, "no image header"));
    }
    Layout layout;
    if (const char* refusal = ReadLayout(tiff.get(), layout)) {
        return DecodeRefused(std::string("TIFF: ") + refusal);
    }
    // The format alone settles this case, because ReadLayout lets floating-point samples through
    // only at 32 bits.
    if (layout.format == SAMPLEFORMAT_IEEEFP) {
        return Decoded<float>(tiff.get(), layout, 1.0f, source);
    }
    if (layout.bits == 16) {
        return Decoded<uint16_t>(tiff.get(), layout, 65535.0f, source);
    }
    return Decoded<uint8_t>(tiff.get(), layout, 255.0f, source);
}
