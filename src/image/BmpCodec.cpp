/*
 * Turns a BMP file into 8-bit RGB or RGBA pixels, top row first. DecodeBmp works in stages around
 * one Header: ReadHeader fills in sizes and offsets, ReadMasks adds the colour masks, and Pixels
 * uses both, loading a palette for depths up to 8 bits. The three Read helpers return null on
 * success or a reason text, which ends the decoding. The order matters: Pixels and ReadPalette
 * shift and divide by the depth without checking it, so DecodeBmp admits only the six known depths
 * first.
 */
#include "image/BmpCodec.h"

#include <array>
#include <bit>
#include <climits>

namespace {
constexpr size_t kFileHeaderBytes = 14;
constexpr uint32_t kUncompressed = 0;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;

// Assembles count bytes, lowest first, so the bytes 0x34 0x12 give 0x1234. It checks no bounds:
// callers must know that at + count lies within the file, and count may be 4 at most for the
// result to fit.
uint32_t Little(std::span<const uint8_t> bytes, size_t at, int count) {
    uint32_t value = 0;
    for (int k = count - 1; k >= 0; --k) {
        value = value << 8 | bytes[at + k];
    }
    return value;
}

// One colour field of a pixel word: where it sits and how many bits it has.
struct Field {
    int shift = 0;
    int bits = 0;

    // A zero mask is accepted as an absent field, whose value is 0. A mask with a gap is refused:
    // 0b101 has two bits set, but countr_one finds a run of only one.
    static bool From(uint32_t mask, Field& field) {
        field = {};
        if (mask == 0) {
            return true;
        }
        field.shift = std::countr_zero(mask);
        field.bits = std::popcount(mask);
        return std::countr_one(mask >> field.shift) == field.bits; // contiguous
    }
    // The field's value widened or narrowed to 8 bits.
    uint8_t value(uint32_t word) const {
        if (bits == 0) {
            return 0;
        }
        // Shifting a 32-bit 1 by 32 places is undefined, so a full-width field uses 0 - 1, which
        // is all ones, as its mask.
        const uint32_t v = (word >> shift) & ((bits == 32 ? 0 : (1u << bits)) - 1);
        if (bits >= 8) {
            return static_cast<uint8_t>(v >> (bits - 8));
        }
        uint32_t wide = 0;
        for (int filled = 0; filled < 8; filled += bits) {
            wide = wide << bits | v;
        }
        // The loop can gather more than 8 bits, and the surplus is dropped from the low end. A
        // 5-bit 22 is repeated to the 10-bit 726, and shifting by 2 gives 181; the largest value,
        // 31, becomes exactly 255.
        return static_cast<uint8_t>(wide >> ((8 + bits - 1) / bits * bits - 8));
    }
};

struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
    bool topDown = false;
    int bitsPerPixel = 0;
    uint32_t compression = kUncompressed;
    uint32_t infoBytes = 0;
    uint32_t pixelOffset = 0;
    uint32_t paletteEntries = 0;
    std::array<uint32_t, 4> masks{}; // red, green, blue, alpha
};

// The header, or a reason it cannot be read. Sizes are checked, nothing else.
const char* ReadHeader(std::span<const uint8_t> bytes, Header& header) {
    // These 30 bytes cover all that the branch for the 12-byte header reads; the branch for longer
    // headers checks for its own 40.
    if (bytes.size() < kFileHeaderBytes + 16) {
        return "BMP: file too short";
    }
    header.pixelOffset = Little(bytes, 10, 4);
    header.infoBytes = Little(bytes, 14, 4);
    const size_t info = kFileHeaderBytes;
    int32_t width = 0;
    int32_t height = 0;
    if (header.infoBytes == 12) {
        width = static_cast<int16_t>(Little(bytes, info + 4, 2));
        height = static_cast<int16_t>(Little(bytes, info + 6, 2));
        header.bitsPerPixel = static_cast<int>(Little(bytes, info + 10, 2));
    } else if (header.infoBytes >= 40 && header.infoBytes <= 124 && bytes.size() >= info + 40) {
        width = static_cast<int32_t>(Little(bytes, info + 4, 4));
        height = static_cast<int32_t>(Little(bytes, info + 8, 4));
        header.bitsPerPixel = static_cast<int>(Little(bytes, info + 14, 2));
        header.compression = Little(bytes, info + 16, 4);
        header.paletteEntries = Little(bytes, info + 32, 4);
    } else {
        return "BMP: unknown header";
    }
    // INT32_MIN has no positive counterpart, so negating it for a top-down picture would overflow.
    if (width < 1 || height == 0 || height == INT32_MIN) {
        return "BMP: no pixels";
    }
    header.width = static_cast<uint32_t>(width);
    header.topDown = height < 0;
    header.height = static_cast<uint32_t>(height < 0 ? -height : height);
    return nullptr;
}

// The bit-field masks: in the header, after a 40-byte one, or the format's defaults.
const char* ReadMasks(std::span<const uint8_t> bytes, Header& header) {
    const int bpp = header.bitsPerPixel;
    if (header.compression == kUncompressed) {
        if (bpp == 16) {
            // Five bits for each colour; the top bit of the word is ignored.
            header.masks = {0x7c00, 0x03e0, 0x001f, 0};
        } else if (bpp == 24 || bpp == 32) {
            header.masks = {0xff0000, 0x00ff00, 0x0000ff, 0};
        }
        return nullptr;
    }
    if ((header.compression != kBitFields && header.compression != kAlphaBitFields) ||
        (bpp != 16 && bpp != 32)) {
        return "BMP: compressed pictures are not read";
    }
    // Headers of 56 bytes or more include a fourth mask, for alpha. The masks start at offset 54
    // either way: directly behind a 40-byte header, or inside a longer one.
    const int count = header.compression == kAlphaBitFields || header.infoBytes >= 56 ? 4 : 3;
    const size_t at = kFileHeaderBytes + 40;
    if (bytes.size() < at + 4 * count) {
        return "BMP: file too short";
    }
    for (int k = 0; k < count; ++k) {
        header.masks[k] = Little(bytes, at + 4 * k, 4);
    }
    return nullptr;
}

// Palette entries, blue, green, red (and a spare byte except in the oldest header); entries the
// file leaves out are black.
const char* ReadPalette(std::span<const uint8_t> bytes, const Header& header,
                        std::array<std::array<uint8_t, 3>, 256>& palette) {
    palette = {};
    const uint32_t most = 1u << header.bitsPerPixel;
    // A count of 0 stands for a full palette, and a larger count is cut to what a pixel can index,
    // 16 entries at 4 bits. This also keeps the loop below inside the 256 entries of palette.
    const uint32_t entries =
        header.paletteEntries == 0 || header.paletteEntries > most ? most : header.paletteEntries;
    const size_t entryBytes = header.infoBytes == 12 ? 3 : 4;
    const size_t at = kFileHeaderBytes + header.infoBytes +
                      (header.compression == kBitFields && header.infoBytes == 40 ? 12 : 0);
    if (bytes.size() < at + entries * entryBytes) {
        return "BMP: palette cut short";
    }
    for (uint32_t e = 0; e < entries; ++e) {
        const uint8_t* entry = bytes.data() + at + e * entryBytes;
        palette[e] = {entry[2], entry[1], entry[0]};
    }
    return nullptr;
}

// The decoded pixels of one file; the header has passed ReadHeader and ReadMasks.
PictureDecode Pixels(std::span<const uint8_t> bytes, const Header& header) {
    const int bpp = header.bitsPerPixel;
    const bool indexed = bpp == 1 || bpp == 4 || bpp == 8;
    std::array<std::array<uint8_t, 3>, 256> palette{};
    if (indexed) {
        if (const char* reason = ReadPalette(bytes, header, palette)) {
            return DecodeRefused(reason);
        }
    }
    std::array<Field, 4> fields;
    for (int k = 0; k < 4; ++k) {
        if (!Field::From(header.masks[k], fields[k])) {
            return DecodeRefused("BMP: bit-field mask not contiguous");
        }
    }
    const int channels = fields[3].bits > 0 ? 4 : 3;
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits make 120 bits, and (120 + 31)
    // / 32 * 4 gives 16 bytes.
    const uint64_t stride = (uint64_t{header.width} * bpp + 31) / 32 * 4;
    // Dividing the remaining bytes by the stride avoids a product of stride and height that could
    // overflow. The check precedes the allocation, so a short file that claims huge dimensions is
    // refused before memory is requested for them.
    if (header.pixelOffset > bytes.size() || (bytes.size() - header.pixelOffset) / stride < header.height) {
        return DecodeRefused("BMP: pixel data cut short");
    }
    std::vector<uint8_t> out(size_t{header.width} * header.height * channels);
    const int pixelBytes = bpp / 8;
    for (uint32_t row = 0; row < header.height; ++row) {
        // Bottom-up files store the last row first: with 10 rows, output row 0 comes from file row
        // 9.
        const uint32_t fileRow = header.topDown ? row : header.height - 1 - row;
        const size_t start = header.pixelOffset + fileRow * stride;
        for (uint32_t column = 0; column < header.width; ++column) {
            uint8_t* pixel = out.data() + (size_t{row} * header.width + column) * channels;
            if (indexed) {
                const size_t bit = size_t{column} * bpp;
                const uint8_t byte = bytes[start + bit / 8];
                // The leftmost pixel sits in the highest bits of its byte. At 4 bits, column 0
                // shifts by 4 for the upper half and column 1 shifts by 0 for the lower.
                const unsigned index = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                std::copy(palette[index].begin(), palette[index].end(), pixel);
                continue;
            }
            const uint32_t word = Little(bytes, start + size_t{column} * pixelBytes, pixelBytes);
            for (int c = 0; c < channels; ++c) {
                pixel[c] = fields[c].value(word);
            }
        }
    }
    return {Picture(header.width, header.height, channels, std::move(out), 255.0f), {}};
}
} // namespace

bool IsBmp(std::span<const uint8_t> bytes) {
    return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

// Only the header is examined, so a size can come back for a file that DecodeBmp then refuses, for
// example because of its compression.
PictureSizeRead ReadBmpSize(std::span<const uint8_t> bytes) {
    Header header;
    if (const char* reason = ReadHeader(bytes, header)) {
        return SizeRefused(reason);
    }
    return {PictureSize{header.width, header.height}, {}};
}

PictureDecode DecodeBmp(std::span<const uint8_t> bytes) {
    Header header;
    if (const char* reason = ReadHeader(bytes, header)) {
        return DecodeRefused(reason);
    }
    const int bpp = header.bitsPerPixel;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        return DecodeRefused("BMP: unknown number of bits per pixel");
    }
    if (const char* reason = ReadMasks(bytes, header)) {
        return DecodeRefused(reason);
    }
    return Pixels(bytes, header);
}
