/*
 * Turns sample arrays into PNG files. Both writers check the dimensions against the array, wrap
 * the data in a Picture with its full-scale value, and leave encoding and output to WriteFile.
 */
#include "PngFile.h"

#include "image/PngCodec.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {

bool WriteFile(const std::string& path, const Picture& picture) {
    const std::optional<std::vector<uint8_t>> png = EncodePng(picture);
    if (!png) {
        return false;
    }
    // Opened only after encoding succeeds, because trunc would otherwise empty an existing file
    // for nothing.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    return static_cast<bool>(file);
}

} // namespace

bool WriteGreyPng16(const std::string& path, int width, int height, const std::vector<float>& samples) {
    // The signs are tested first, since a negative width would become a huge size_t in the
    // product.
    if (width <= 0 || height <= 0 || samples.size() != static_cast<size_t>(width) * height) {
        return false;
    }
    std::vector<uint16_t> levels(samples.size());
    std::transform(samples.begin(), samples.end(), levels.begin(), [](float sample) {
        // Clamping keeps the result within 16 bits; 0.5 gives 32767.5, rounded to 32768.
        return static_cast<uint16_t>(std::lround(std::clamp(sample, 0.0f, 1.0f) * 65535.0f));
    });
    return WriteFile(path, Picture(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1,
                                   std::move(levels), 65535.0f));
}

bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3) {
        return false;
    }
    return WriteFile(path,
                     Picture(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 3, rgb, 255.0f));
}
