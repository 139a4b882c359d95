#include "terrain/MapPng.h"

#include "terrain/ArenaCrew.h"
#include "terrain/AtomicFile.h"
#include "terrain/ExportError.h"

#include <tbb/parallel_for.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <variant>

namespace {

constexpr std::array<uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint8_t kUpFilter = 2;

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// A chunk: length, type, data, CRC of type and data.
void PutChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t length) {
    if (length > 0x7fffffffu) {
        throw std::runtime_error("a chunk over 2 GB");
    }
    PutBigEndian(out, static_cast<uint32_t>(length));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + length);
    PutBigEndian(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(length + 4))));
}

// The picture's rows as PNG stores them: components big-endian.
struct Rows {
    const uint8_t* bytes = nullptr;
    std::vector<uint8_t> swapped; // the 16-bit components in network order
    size_t rowBytes = 0;
    uint8_t bitDepth = 8;
};

Rows StoredRows(const Picture& picture) {
    Rows rows;
    if (const auto* wide = std::get_if<std::vector<uint16_t>>(&picture.components())) {
        rows.swapped.resize(wide->size() * 2);
        ArenaCrew::Within([&] {
            tbb::parallel_for(tbb::blocked_range<size_t>(0, wide->size(), size_t{1} << 16),
                              [&](const tbb::blocked_range<size_t>& range) {
                                  for (size_t i = range.begin(); i < range.end(); ++i) {
                                      rows.swapped[2 * i] = static_cast<uint8_t>((*wide)[i] >> 8);
                                      rows.swapped[2 * i + 1] = static_cast<uint8_t>((*wide)[i]);
                                  }
                              });
        });
        rows.bytes = rows.swapped.data();
        rows.bitDepth = 16;
    } else if (const auto* narrow = std::get_if<std::vector<uint8_t>>(&picture.components())) {
        rows.bytes = narrow->data();
    } else {
        throw std::runtime_error("a float picture has no PNG form");
    }
    rows.rowBytes = size_t{picture.width()} * static_cast<size_t>(picture.channels()) * (rows.bitDepth / 8);
    return rows;
}

// Up-filtered rows deflated with Z_RLE. Measured on 512 rows of 4096 maps (size against the raw
// bytes, MB/s on one core of a loaded machine): the normal map 71 % at 73 against level 1's 76 % at
// 39, the splat map 0.9 % at 364 against 1.5 % at 392, the colour map 50 % at 72 against 42 % at 64;
// the colour map's larger file costs less to write than level 1's matching costs to find. Huffman
// alone, as fast, leaves the splat map at 13 %. Average and Paeth filters are 2 to 4 points smaller
// on the normal and colour maps but slower, and read the pixel to the left (no plain vector loop).
constexpr int kStrategy = Z_RLE;
constexpr int kLevel = 1;
constexpr std::array<uint8_t, 2> kZlibHeader{0x78, 0x01}; // deflate, 32 K window, fastest

// One IDAT chunk: its length and type, then data, then its CRC, which covers type and data.
struct Strip {
    std::vector<uint8_t> chunk;
    uLong crc = 0;
    uLong adler = 0;
    size_t length = 0; // filtered bytes before deflating
};

void PutChunkStart(std::vector<uint8_t>& out, const char* type) {
    PutBigEndian(out, 0); // see SetChunkLength
    out.insert(out.end(), type, type + 4);
}

// The length field of a chunk that holds its length, type and data (a strip's: far below 2 GB).
void SetChunkLength(std::vector<uint8_t>& chunk) {
    const size_t length = chunk.size() - 8;
    for (int i = 0; i < 4; ++i) {
        chunk[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
    }
}

// Rows first to last, Up-filtered and deflated into an IDAT chunk; the first strip also holds the
// zlib header, the last finishes the stream (its Adler-32 is added by the caller).
Strip DeflateStrip(const Rows& rows, uint32_t first, uint32_t last, bool finishes) {
    std::vector<uint8_t> filtered((last - first) * (rows.rowBytes + 1));
    uint8_t* out = filtered.data();
    for (uint32_t row = first; row < last; ++row) {
        const uint8_t* line = rows.bytes + size_t{row} * rows.rowBytes;
        *out++ = kUpFilter;
        if (row == 0) {
            std::memcpy(out, line, rows.rowBytes);
        } else {
            const uint8_t* above = line - rows.rowBytes;
            for (size_t i = 0; i < rows.rowBytes; ++i) {
                out[i] = static_cast<uint8_t>(line[i] - above[i]);
            }
        }
        out += rows.rowBytes;
    }
    z_stream stream{};
    if (deflateInit2(&stream, kLevel, Z_DEFLATED, -MAX_WBITS, 8, kStrategy) != Z_OK) {
        throw std::runtime_error("zlib cannot start");
    }
    Strip strip;
    strip.length = filtered.size();
    strip.adler = adler32(adler32(0, nullptr, 0), filtered.data(), static_cast<uInt>(filtered.size()));
    PutChunkStart(strip.chunk, "IDAT");
    if (first == 0) {
        strip.chunk.insert(strip.chunk.end(), kZlibHeader.begin(), kZlibHeader.end());
    }
    const size_t start = strip.chunk.size();
    strip.chunk.resize(start + deflateBound(&stream, filtered.size()) + 16);
    stream.next_in = filtered.data();
    stream.avail_in = static_cast<uInt>(filtered.size());
    stream.next_out = strip.chunk.data() + start;
    stream.avail_out = static_cast<uInt>(strip.chunk.size() - start);
    const int result = deflate(&stream, finishes ? Z_FINISH : Z_SYNC_FLUSH);
    const bool complete = finishes ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0;
    strip.chunk.resize(start + stream.total_out);
    deflateEnd(&stream);
    if (!complete) {
        throw std::runtime_error("zlib failed");
    }
    strip.crc = crc32(0, strip.chunk.data() + 4, static_cast<uInt>(strip.chunk.size() - 4));
    return strip;
}

// The file's parts in order: signature and header, one IDAT a strip, the end.
std::vector<std::vector<uint8_t>> EncodedParts(const Picture& picture) {
    const Rows rows = StoredRows(picture);
    const uint32_t height = picture.height();
    const auto rowsPerStrip = static_cast<uint32_t>(std::max<size_t>(1, kStripBytes / (rows.rowBytes + 1)));
    const uint32_t stripCount = (height + rowsPerStrip - 1) / rowsPerStrip;
    std::vector<Strip> strips(stripCount);
    ArenaCrew::Within([&] {
        tbb::parallel_for(uint32_t{0}, stripCount, [&](uint32_t s) {
            const uint32_t first = s * rowsPerStrip;
            strips[s] =
                DeflateStrip(rows, first, std::min(height, first + rowsPerStrip), s + 1 == stripCount);
        });
    });

    std::vector<std::vector<uint8_t>> parts;
    std::vector<uint8_t> start(kSignature.begin(), kSignature.end());
    constexpr std::array<uint8_t, 5> kColourTypes{0, 0, 4, 2, 6}; // by channel count
    std::vector<uint8_t> header;
    PutBigEndian(header, picture.width());
    PutBigEndian(header, height);
    header.insert(header.end(),
                  {rows.bitDepth, kColourTypes.at(static_cast<size_t>(picture.channels())), 0, 0, 0});
    PutChunk(start, "IHDR", header.data(), header.size());
    parts.push_back(std::move(start));
    uLong adler = adler32(0, nullptr, 0);
    for (Strip& strip : strips) {
        adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.length));
    }
    // The stream's Adler-32 ends the last strip: its CRC goes on over those four bytes.
    Strip& last = strips.back();
    std::vector<uint8_t> trailer;
    PutBigEndian(trailer, static_cast<uint32_t>(adler));
    last.chunk.insert(last.chunk.end(), trailer.begin(), trailer.end());
    last.crc = crc32_combine(last.crc, crc32(0, trailer.data(), 4), 4);
    for (Strip& strip : strips) {
        SetChunkLength(strip.chunk);
        PutBigEndian(strip.chunk, static_cast<uint32_t>(strip.crc));
        parts.push_back(std::move(strip.chunk));
    }
    std::vector<uint8_t> end;
    PutChunk(end, "IEND", nullptr, 0);
    parts.push_back(std::move(end));
    return parts;
}

} // namespace

std::vector<uint8_t> EncodeMapPng(const Picture& picture) {
    std::vector<uint8_t> png;
    for (const std::vector<uint8_t>& part : EncodedParts(picture)) {
        png.insert(png.end(), part.begin(), part.end());
    }
    return png;
}

void WriteMapPng(const std::string& path, const Picture& picture) {
    std::vector<std::vector<uint8_t>> parts;
    try {
        parts = EncodedParts(picture);
    } catch (const std::runtime_error& error) {
        throw ExportError("Can't write " + path + ": the PNG encoder failed (" + error.what() + ")");
    }
    AtomicFile file(path);
    for (const std::vector<uint8_t>& part : parts) {
        file.write(part.data(), part.size());
    }
    file.commit();
}
