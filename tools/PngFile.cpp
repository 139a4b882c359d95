#include "PngFile.h"

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>

// Part of the stb_image_write library (and exported by libstb) but only declared inside its
// implementation section.
extern "C" unsigned char* stbi_zlib_compress(unsigned char* data, int dataLength, int* outLength,
                                             int quality);

namespace {

uint32_t Crc32(const uint8_t* data, size_t length, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < length; ++i) {
        crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    }
    return ~crc;
}

void AppendBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

void AppendChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    AppendBigEndian32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    AppendBigEndian32(out, Crc32(out.data() + start, out.size() - start));
}

// Rows with the "up" filter: smooth heights differ little from the row above, which deflates well.
std::vector<uint8_t> FilteredRows(int width, int height, const std::vector<float>& samples) {
    std::vector<uint8_t> raw(static_cast<size_t>(width) * 2);
    std::vector<uint8_t> previous(raw.size(), 0);
    std::vector<uint8_t> rows;
    rows.reserve((raw.size() + 1) * height);
    for (int i = 0; i < height; ++i) {
        for (int j = 0; j < width; ++j) {
            float value = std::clamp(samples[static_cast<size_t>(i) * width + j], 0.0f, 1.0f);
            auto level = static_cast<uint16_t>(std::lround(value * 65535.0f));
            raw[2 * j] = static_cast<uint8_t>(level >> 8);
            raw[2 * j + 1] = static_cast<uint8_t>(level & 0xff);
        }
        rows.push_back(2);
        for (size_t k = 0; k < raw.size(); ++k) {
            rows.push_back(static_cast<uint8_t>(raw[k] - previous[k]));
        }
        previous = raw;
    }
    return rows;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace

bool WriteGreyPng16(const std::string& path, int width, int height, const std::vector<float>& samples) {
    if (width <= 0 || height <= 0 || samples.size() != static_cast<size_t>(width) * height) {
        return false;
    }
    std::vector<uint8_t> header;
    AppendBigEndian32(header, static_cast<uint32_t>(width));
    AppendBigEndian32(header, static_cast<uint32_t>(height));
    header.insert(header.end(),
                  {16, 0, 0, 0, 0}); // 16 bit, greyscale, deflate, standard filters, no interlace
    std::vector<uint8_t> rows = FilteredRows(width, height, samples);
    int compressedLength = 0;
    unsigned char* compressed =
        stbi_zlib_compress(rows.data(), static_cast<int>(rows.size()), &compressedLength, 8);
    if (compressed == nullptr) {
        return false;
    }
    std::vector<uint8_t> imageData(compressed, compressed + compressedLength);
    std::free(compressed);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", imageData);
    AppendChunk(png, "IEND", {});
    return WriteBytes(path, png);
}

bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3) {
        return false;
    }
    return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}
