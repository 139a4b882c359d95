#include "terrain/MapPng.h"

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
        tbb::parallel_for(tbb::blocked_range<size_t>(0, wide->size(), size_t{1} << 16),
                          [&](const tbb::blocked_range<size_t>& range) {
                              for (size_t i = range.begin(); i < range.end(); ++i) {
                                  rows.swapped[2 * i] = static_cast<uint8_t>((*wide)[i] >> 8);
                                  rows.swapped[2 * i + 1] = static_cast<uint8_t>((*wide)[i]);
                              }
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

struct Strip {
    std::vector<uint8_t> deflated;
    uLong adler = 0;
    size_t length = 0; // bytes before deflating
};

// Rows first to last, Up-filtered, deflated; the last strip finishes the stream.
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
    if (deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("zlib cannot start");
    }
    Strip strip;
    strip.length = filtered.size();
    strip.adler = adler32(adler32(0, nullptr, 0), filtered.data(), static_cast<uInt>(filtered.size()));
    strip.deflated.resize(deflateBound(&stream, filtered.size()) + 16);
    stream.next_in = filtered.data();
    stream.avail_in = static_cast<uInt>(filtered.size());
    stream.next_out = strip.deflated.data();
    stream.avail_out = static_cast<uInt>(strip.deflated.size());
    const int result = deflate(&stream, finishes ? Z_FINISH : Z_SYNC_FLUSH);
    const bool complete = finishes ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0;
    strip.deflated.resize(stream.total_out);
    deflateEnd(&stream);
    if (!complete) {
        throw std::runtime_error("zlib failed");
    }
    return strip;
}

} // namespace

std::vector<uint8_t> EncodeMapPng(const Picture& picture) {
    const Rows rows = StoredRows(picture);
    const uint32_t height = picture.height();
    const auto rowsPerStrip = static_cast<uint32_t>(std::max<size_t>(1, kStripBytes / (rows.rowBytes + 1)));
    const uint32_t stripCount = (height + rowsPerStrip - 1) / rowsPerStrip;
    std::vector<Strip> strips(stripCount);
    tbb::parallel_for(uint32_t{0}, stripCount, [&](uint32_t s) {
        const uint32_t first = s * rowsPerStrip;
        strips[s] = DeflateStrip(rows, first, std::min(height, first + rowsPerStrip), s + 1 == stripCount);
    });

    std::vector<uint8_t> png(kSignature.begin(), kSignature.end());
    constexpr std::array<uint8_t, 5> kColourTypes{0, 0, 4, 2, 6}; // by channel count
    std::vector<uint8_t> header;
    PutBigEndian(header, picture.width());
    PutBigEndian(header, height);
    header.insert(header.end(),
                  {rows.bitDepth, kColourTypes.at(static_cast<size_t>(picture.channels())), 0, 0, 0});
    PutChunk(png, "IHDR", header.data(), header.size());
    // One IDAT a strip: the zlib header before the first, the Adler-32 after the last.
    uLong adler = adler32(0, nullptr, 0);
    for (uint32_t s = 0; s < stripCount; ++s) {
        std::vector<uint8_t>& data = strips[s].deflated;
        adler = adler32_combine(adler, strips[s].adler, static_cast<z_off_t>(strips[s].length));
        if (s == 0) {
            data.insert(data.begin(), {0x78, 0x01}); // deflate, 32 K window, fastest
        }
        if (s + 1 == stripCount) {
            PutBigEndian(data, static_cast<uint32_t>(adler));
        }
        PutChunk(png, "IDAT", data.data(), data.size());
        std::vector<uint8_t>().swap(data);
    }
    PutChunk(png, "IEND", nullptr, 0);
    return png;
}

void WriteMapPng(const std::string& path, const Picture& picture) {
    std::vector<uint8_t> png;
    try {
        png = EncodeMapPng(picture);
    } catch (const std::runtime_error& error) {
        throw ExportError("Can't write " + path + ": the PNG encoder failed (" + error.what() + ")");
    }
    AtomicFile file(path);
    file.write(png.data(), png.size());
    file.commit();
}
