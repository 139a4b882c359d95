/*
 * Builds picture files and compressed streams in memory, some sound and some with a deliberate
 * defect. Some are written byte by byte, others come from stb, bzip2 or libtiff and may then be
 * patched at fixed offsets. The PNG makers share a chunk writer that computes lengths and
 * checksums, so a claimed size or an inflating stream isn't rejected early for a bad checksum.
 * Results are returned as byte vectors; only the libtiff path goes through a temporary file, which
 * it removes.
 */
#include "support/BadFiles.h"

#include <bzlib.h>
#include <stb_image_write.h>
#include <zlib.h>

#include <tiffio.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {
// Write callback for stb, with the output vector as context. It appends, because a writer may
// deliver one file in several calls.
void AppendTo(void* context, void* data, int size) {
    auto* bytes = static_cast<Bytes*>(context);
    bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// Overwrites four bytes that must already exist; callers resize first when they add a field at the
// end.
void PutBigEndian32(Bytes& bytes, size_t offset, uint32_t value) {
    for (int k = 0; k < 4; ++k) {
        bytes[offset + k] = static_cast<uint8_t>(value >> (24 - 8 * k));
    }
}

// Writes bits least significant first, as deflate packs them.
class BitWriter {
  public:
    // Sends the low count bits of the argument, bit 0 first, opening a new zero byte whenever the
    // last one is full. Putting 1 in one bit and then 1 in two bits gives the byte 0x03.
    void put(uint32_t bits, int count) {
        for (int k = 0; k < count; ++k) {
            if (used == 0) {
                bytes.push_back(0);
            }
            bytes.back() |= static_cast<uint8_t>(((bits >> k) & 1) << used);
            used = (used + 1) % 8;
        }
    }
    // Huffman codes go most significant bit first.
    void putCode(uint32_t code, int length) {
        // Sends single bits from the top down, which reverses the order put() would use for the
        // whole code.
        for (int k = length - 1; k >= 0; --k) {
            put((code >> k) & 1, 1);
        }
    }
    Bytes bytes;

  private:
    // Bits taken in the last byte, 0 to 7; 0 means that the next bit starts a new byte.
    int used = 0;
};

// A zlib stream of count zeros: one literal, then copies of 258 bytes at distance 1.
Bytes ZlibZeros(size_t count) {
    // Needs a count of at least 1, since count - 1 is unsigned. A count of 1000 gives the literal
    // and three copies (left is 999, 741, 483, then 225 ends the loop), so 775 zeros are written.
    // Each copy takes 13 bits for 258 bytes, which gives the ratio of about 160.
    BitWriter out;
    out.put(1, 1);        // last block
    out.put(1, 2);        // fixed Huffman codes
    out.putCode(0x30, 8); // literal 0
    for (size_t left = count - 1; left >= 258; left -= 258) {
        out.putCode(0xc5, 8); // length 258
        out.putCode(0, 5);    // distance 1
    }
    out.putCode(0, 7); // end of block; the few zeros left over are not needed
    // The two zlib header bytes: deflate with a 32 KB window, and check bits that make the pair a
    // multiple of 31.
    Bytes stream{0x78, 0x01};
    stream.insert(stream.end(), out.bytes.begin(), out.bytes.end());
    // Adler-32 of the zeros written: the first sum stays 1, the second adds 1 per byte.
    const size_t written = 1 + (count - 1) / 258 * 258;
    // The sums are kept modulo 65521. For 775 zeros the checksum is 0x03070001.
    const uint32_t adler = static_cast<uint32_t>(written % 65521) << 16 | 1;
    stream.resize(stream.size() + 4);
    PutBigEndian32(stream, stream.size() - 4, adler);
    return stream;
}

uint32_t Crc(const Bytes& bytes, size_t at, size_t length) {
    return static_cast<uint32_t>(crc32(0, bytes.data() + at, static_cast<uInt>(length)));
}

// Adds one chunk: data length, four-letter type, data and checksum. The target may be a whole PNG
// or a bare run of chunks, as all offsets are taken from its current end.
void AppendChunk(Bytes& png, const char* type, const Bytes& data) {
    size_t at = png.size();
    png.resize(at + 8);
    PutBigEndian32(png, at, static_cast<uint32_t>(data.size()));
    std::memcpy(png.data() + at + 4, type, 4);
    png.insert(png.end(), data.begin(), data.end());
    png.resize(png.size() + 4);
    // The checksum covers type and data but not the length field, hence the start at at + 4.
    PutBigEndian32(png, png.size() - 4, Crc(png, at + 4, 4 + data.size()));
}
} // namespace

Bytes GreyPng(int width, int height) {
    Bytes pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // The cast keeps the value modulo 256. As 29 is odd, 256 successive pixels all differ: 0,
        // 29, 58 and so on, with pixel 9 wrapping to 5.
        pixels[i] = static_cast<uint8_t>(i * 29);
    }
    Bytes png;
    stbi_write_png_to_func(AppendTo, &png, width, height, 1, pixels.data(), width);
    return png;
}

Bytes PngClaimingSize(uint32_t width, uint32_t height) {
    Bytes png = GreyPng(4, 4);
    // The signature takes 8 bytes and the chunk's length and type 8 more, so the width is at 16
    // and the height at 20. The checksum at 29 covers the 17 bytes from 12: the type and 13 bytes
    // of data. Without renewing it a decoder could reject the file before looking at the size.
    PutBigEndian32(png, 16, width);
    PutBigEndian32(png, 20, height);
    PutBigEndian32(png, 29, Crc(png, 12, 17)); // the header chunk's checksum
    return png;
}

Bytes InflatingPng(size_t inflatedBytes) {
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header(13, 0);
    PutBigEndian32(header, 0, 1);
    PutBigEndian32(header, 4, 1);
    // The four bytes after this stay 0: grey colour type, deflate, standard filtering, no
    // interlacing.
    header[8] = 8; // 8-bit grey
    AppendChunk(png, "IHDR", header);
    // One 8-bit grey pixel needs just two inflated bytes, a filter type and a sample; all beyond
    // that is surplus.
    AppendChunk(png, "IDAT", ZlibZeros(inflatedBytes));
    AppendChunk(png, "IEND", {});
    return png;
}

Bytes PngWithInflatingChunks(const char* type, size_t inflatedBytes, int count) {
    Bytes png = GreyPng(16, 16);
    // An empty chunk is 12 bytes: length, type and checksum. It is taken off here and put back
    // last, so that the file still ends with it.
    const Bytes end(png.end() - 12, png.end()); // IEND
    png.resize(png.size() - 12);
    const Bytes header(png.begin(), png.begin() + 33); // signature and IHDR
    Bytes chunks;
    // Compressed once and copied into every chunk.
    const Bytes zeros = ZlibZeros(inflatedBytes);
    for (int k = 0; k < count; ++k) {
        // Keyword, then what the type puts before its stream: compression method (zTXt, iCCP), or
        // the compression flag and method with empty language and translated keyword (iTXt).
        Bytes data{'k', static_cast<uint8_t>('a' + k), 0};
        const Bytes before = std::strcmp(type, "iTXt") == 0 ? Bytes{1, 0, 0, 0} : Bytes{0};
        data.insert(data.end(), before.begin(), before.end());
        data.insert(data.end(), zeros.begin(), zeros.end());
        AppendChunk(chunks, type, data);
    }
    // The new chunks go between the header and the image data, so a decoder meets them before any
    // pixels; a colour profile is also required to come there.
    Bytes out = header;
    out.insert(out.end(), chunks.begin(), chunks.end());
    out.insert(out.end(), png.begin() + 33, png.end());
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

Bytes HandMadeTiff(int sharedTags, uint32_t sharedBytes, bool big, int pages, TiffPages links) {
    constexpr uint32_t kSide = 16;
    constexpr uint16_t kSubDirectories = 330;
    struct Entry {
        uint16_t tag, type;
        uint64_t count, value;
    };
    // Bytes in an entry's count and value fields and in a link to the next directory.
    const unsigned width = big ? 8 : 4;
    // How many sub-directories the first page names. With three pages that is 0 when chained, 2
    // for below and 1 for belowChain, where the second page leads on to the third.
    const uint64_t belowFirst = pages == 1                    ? 0
                                : links == TiffPages::chained ? 0
                                : links == TiffPages::below   ? static_cast<uint64_t>(pages - 1)
                                                              : 1;
    // Entry count, entries and link to the next directory: 8 + 20n + 8 bytes in BigTIFF, 2 + 12n +
    // 4 in classic TIFF.
    const auto directoryBytes = [&](uint64_t entries) {
        return big ? 8 + entries * 20 + 8 : 2 + entries * 12 + 4;
    };
    const uint64_t entries = 9 + static_cast<uint64_t>(sharedTags);
    // The first directory, every later one, the first's sub-directory offsets when they do not fit its
    // entry, the pixels and the shared block.
    const uint64_t first = big ? 16 : 8;
    // All offsets are fixed before anything is written, so the writes below must keep this order
    // and these sizes. Classic TIFF with 2 shared tags and 3 pages below: 11 entries, first at 8,
    // second at 158 after a 12-entry directory, offsets at 434 after two of 138 bytes, pixels at
    // 442 and the shared block at 698.
    const uint64_t second = first + directoryBytes(entries + (belowFirst > 0));
    const uint64_t offsetsAt = second + directoryBytes(entries) * static_cast<uint64_t>(pages - 1);
    const uint64_t pixelsAt = offsetsAt + (belowFirst * width > width ? belowFirst * width : 0);
    const uint64_t sharedAt = pixelsAt + kSide * kSide;
    // Pages count from 1. The first has its own formula because its directory may hold one entry
    // more than the others.
    const auto pageAt = [&](int page) {
        return page == 1 ? first : second + directoryBytes(entries) * static_cast<uint64_t>(page - 2);
    };
    std::vector<Entry> fields = {{256, 3, 1, kSide}, {257, 3, 1, kSide}, {258, 3, 1, 8},
                                 {259, 3, 1, 1},     {262, 3, 1, 1},     {273, 4, 1, pixelsAt},
                                 {277, 3, 1, 1},     {278, 3, 1, kSide}, {279, 4, 1, kSide * kSide}};
    // Private tags, in ascending order after the image's own, of undefined bytes.
    for (int k = 0; k < sharedTags; ++k) {
        // The value is an offset only if sharedBytes exceeds the value field, 4 bytes or 8 in
        // BigTIFF; shorter data would be read from the entry itself.
        fields.push_back({static_cast<uint16_t>(40000 + k), 7, sharedBytes, sharedAt});
    }
    Bytes out;
    // Lowest byte first, as the "II" mark at the start of the file promises.
    auto put = [&out](uint64_t value, int bytes) {
        for (int k = 0; k < bytes; ++k) {
            out.push_back(static_cast<uint8_t>(value >> (8 * k)));
        }
    };
    out = {'I', 'I'};
    if (big) {
        // BigTIFF states its version, an offset size of 8 and a zero before the first offset,
        // which makes a 16-byte header; the classic one has 8.
        put(43, 2);
        put(8, 2);
        put(0, 2);
        put(first, 8);
    } else {
        put(42, 2);
        put(first, 4);
    }
    // Every page is the same picture with the same tags; the first also names its sub-directories
    // (type IFD or IFD8), in tag order.
    for (int page = 1; page <= pages; ++page) {
        std::vector<Entry> own = fields;
        if (page == 1 && belowFirst > 0) {
            // Position 9 lies between tag 279 and the private tags from 40000. A single offset
            // fits in the value field and is stored there; several need the separate array.
            own.insert(own.begin() + 9, {kSubDirectories, static_cast<uint16_t>(big ? 18 : 13), belowFirst,
                                         belowFirst == 1 ? pageAt(2) : offsetsAt});
        }
        put(own.size(), big ? 8 : 2);
        for (const Entry& field : own) {
            put(field.tag, 2);
            put(field.type, 2);
            put(field.count, static_cast<int>(width));
            // Little-endian order puts a short number in the field's first bytes, so writing the
            // full width suits 16-bit values and offsets alike.
            put(field.value, static_cast<int>(width));
        }
        // With three pages, chained links 1 to 2 to 3, below links none, and belowChain links only
        // 2 to 3, since page 1 reaches page 2 through its sub-directory entry. A link of 0 ends a
        // chain.
        const bool chainGoesOn =
            page < pages && (links == TiffPages::chained || (links == TiffPages::belowChain && page > 1));
        put(chainGoesOn ? pageAt(page + 1) : 0, static_cast<int>(width));
    }
    // Matches the space reserved at offsetsAt, which is empty for fewer than two sub-directories.
    if (belowFirst > 1) {
        for (int page = 2; page <= pages; ++page) {
            put(pageAt(page), static_cast<int>(width));
        }
    }
    for (uint32_t k = 0; k < kSide * kSide; ++k) {
        out.push_back(static_cast<uint8_t>(k));
    }
    out.resize(out.size() + sharedBytes);
    return out;
}

Bytes JpegWithOversizedHuffmanTable() {
    Bytes pixels(16 * 16 * 3, 128);
    Bytes jpeg;
    stbi_write_jpg_to_func(AppendTo, &jpeg, 16, 16, 3, pixels.data(), 90);
    for (size_t k = 0; k + 1 < jpeg.size(); ++k) {
        if (jpeg[k] == 0xff && jpeg[k + 1] == 0xc4) {
            // Marker, length, table class and number, then the 16 code counts.
            std::memset(jpeg.data() + k + 5, 0xff, 16);
            return jpeg;
        }
    }
    throw std::runtime_error("the JPEG writer wrote no Huffman table");
}

Bytes PgmWithOverflowingWidth() {
    // The width is far above 2147483647, the largest 32-bit int; the 16 sample bytes would suit a
    // width of 4.
    std::string text = "P5\n99999999999 4\n255\n" + std::string(16, '\x7f');
    return Bytes(text.begin(), text.end());
}

Bytes Pgm16(int side, uint16_t level) {
    std::string header = "P5\n" + std::to_string(side) + " " + std::to_string(side) + "\n65535\n";
    Bytes pgm(header.begin(), header.end());
    for (int i = 0; i < side * side; ++i) {
        pgm.push_back(static_cast<uint8_t>(level >> 8));
        pgm.push_back(static_cast<uint8_t>(level));
    }
    return pgm;
}

// Feeds the compressor from one reused 1 MiB buffer of zeros. A count of 2.5 MiB goes in as 1, 1
// and 0.5 MiB, the last with BZ_FINISH; a count of 0 goes straight to finishing and gives an empty
// stream.
Bytes Bzip2Zeros(size_t count) {
    bz_stream stream{};
    if (BZ2_bzCompressInit(&stream, 9, 0, 0) != BZ_OK) {
        throw std::runtime_error("BZ2_bzCompressInit failed");
    }
    std::vector<char> zeros(1 << 20, 0);
    std::vector<char> chunk(1 << 16);
    Bytes out;
    int status = BZ_RUN_OK;
    do {
        const bool last = count <= zeros.size();
        const size_t feed = last ? count : zeros.size();
        count -= feed;
        stream.next_in = zeros.data();
        stream.avail_in = static_cast<unsigned>(feed);
        // One piece of input may need several output buffers. A plain run is done when its input
        // is used up, but finishing must go on until the stream's end is reported, as output can
        // remain after the input is gone.
        do {
            stream.next_out = chunk.data();
            stream.avail_out = static_cast<unsigned>(chunk.size());
            status = BZ2_bzCompress(&stream, last ? BZ_FINISH : BZ_RUN);
            out.insert(out.end(), chunk.data(), chunk.data() + chunk.size() - stream.avail_out);
        } while (last ? status != BZ_STREAM_END : stream.avail_in > 0);
    } while (status != BZ_STREAM_END);
    BZ2_bzCompressEnd(&stream);
    return out;
}

Bytes HdrCutShort() {
    const std::string text = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 4 +X 4\n\x02\x02\x00\x04\x7f";
    return Bytes(text.begin(), text.end());
}

Bytes JpegWithUndefinedHuffmanTable() {
    Bytes pixels(16 * 16 * 3, 128);
    Bytes jpeg;
    stbi_write_jpg_to_func(AppendTo, &jpeg, 16, 16, 3, pixels.data(), 90);
    for (size_t k = 0; k + 1 < jpeg.size(); ++k) {
        if (jpeg[k] == 0xff && jpeg[k + 1] == 0xda) {
            // Marker, length, component count, then (component, tables) pairs: tables 3 and 3.
            jpeg[k + 6] = 0x33;
            return jpeg;
        }
    }
    throw std::runtime_error("the JPEG writer wrote no scan");
}

Bytes PsdWithFloatMatte() {
    // Signature, version 1, six reserved bytes, 4 channels, 4 x 4, 32 bits, RGB.
    Bytes psd{'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 4, 0, 32, 0, 3};
    psd.insert(psd.end(), 64, 0x7f);
    return psd;
}

// The levels go out as given, so the caller supplies side x side of them. With a maximum of 1023,
// level 700 becomes 0x02 0xbc; with 255, level 200 is the single byte 0xc8.
Bytes Pgm(int side, uint16_t maximum, const std::vector<uint16_t>& levels) {
    const std::string header =
        "P5\n" + std::to_string(side) + " " + std::to_string(side) + "\n" + std::to_string(maximum) + "\n";
    Bytes pgm(header.begin(), header.end());
    for (uint16_t level : levels) {
        if (maximum > 255) {
            pgm.push_back(static_cast<uint8_t>(level >> 8));
        }
        pgm.push_back(static_cast<uint8_t>(level));
    }
    return pgm;
}

Bytes PpmHeader(uint32_t width, uint32_t height) {
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    return Bytes(header.begin(), header.end());
}

Bytes Bmp24(int width, int height, const std::vector<uint8_t>& rgb, bool topDown) {
    Bytes bmp;
    stbi_write_bmp_to_func(AppendTo, &bmp, width, height, 3, rgb.data());
    if (topDown) {
        // The same rows in the other order, and the height negated to say so.
        const size_t offset = bmp[10] | bmp[11] << 8;
        // BMP rows are padded to a multiple of 4 bytes: 3 pixels take 9 bytes and a stride of 12.
        // The padding moves with its row.
        const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
        Bytes flipped(bmp.begin(), bmp.begin() + static_cast<long>(offset));
        for (int row = height - 1; row >= 0; --row) {
            const auto start = bmp.begin() + static_cast<long>(offset + row * stride);
            flipped.insert(flipped.end(), start, start + static_cast<long>(stride));
        }
        const uint32_t negated = static_cast<uint32_t>(-height);
        for (int k = 0; k < 4; ++k) {
            // The height field is at byte 22, little-endian; a height of 2 becomes fe ff ff ff.
            flipped[22 + k] = static_cast<uint8_t>(negated >> (8 * k));
        }
        bmp = flipped;
    }
    return bmp;
}

Bytes Tiff(int width, int height, int channels, int bits, const std::vector<double>& samples) {
    // The process ID keeps test processes running at the same time from writing to the same file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("fixture-" + std::to_string(getpid()) + ".tif")).string();
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (tiff == nullptr) {
        throw std::runtime_error("can't write " + path);
    }
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, bits == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, channels == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // Two rows to a strip, so a picture taller than that spans several strips.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2);
    const size_t rowSamples = static_cast<size_t>(width) * channels;
    // One row of interleaved samples, refilled for each scanline. Samples are copied in the
    // machine's byte order, which is what libtiff expects. Integer conversion drops the fraction,
    // and values must fit the sample type.
    Bytes row(rowSamples * bits / 8);
    for (int r = 0; r < height; ++r) {
        for (size_t k = 0; k < rowSamples; ++k) {
            const double value = samples[r * rowSamples + k];
            if (bits == 8) {
                row[k] = static_cast<uint8_t>(value);
            } else if (bits == 16) {
                const auto level = static_cast<uint16_t>(value);
                std::memcpy(row.data() + 2 * k, &level, 2);
            } else {
                const auto real = static_cast<float>(value);
                std::memcpy(row.data() + 4 * k, &real, 4);
            }
        }
        TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(r), 0);
    }
    // Closing writes out the buffered strip and the directory, so it must come before the file is
    // read back.
    TIFFClose(tiff);
    std::ifstream file(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}
