#include "terrain/SourcePicture.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <type_traits>

namespace {

constexpr int kMaxPictureSize = 1024;

const char* const kNotAnImage = "The file selected doesn't seem to be a valid image file. Please try again.";
const char* const kNotSquare = "The image selected isn't square. Please try again.";
const char* const kTooBig = "The image selected is too big (max. 1024x1024). Please try again.";
const char* const kNotPowerOfTwo =
    "The image selected doesn't have power-of-two dimensions (at 72 DPI!!). Please try again.";

struct StbiFree {
    void operator()(void* pixels) const { stbi_image_free(pixels); }
};
template <class Component> using Pixels = std::unique_ptr<Component[], StbiFree>;

bool IsNetpbmMagic(const uint8_t* bytes, size_t length) {
    return length >= 2 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '6');
}

// stb_image reads a picture from a file or from memory with the same questions. Pixels come in the
// picture's own channels: this stb_image converts 16-bit PNM channels as if they were 8-bit, reading
// past its buffer.
class FileReader {
  public:
    explicit FileReader(const std::string& path) : file(std::fopen(path.c_str(), "rb")) {}
    ~FileReader() {
        if (file)
            std::fclose(file);
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Every question leaves the file at its start.
    bool info(int* width, int* height) const {
        int channels;
        return file && stbi_info_from_file(file, width, height, &channels);
    }
    bool is16Bit() const { return stbi_is_16_bit_from_file(file); }
    bool isNetpbm() const {
        uint8_t magic[2];
        const size_t length = std::fread(magic, 1, sizeof magic, file);
        std::rewind(file);
        return IsNetpbmMagic(magic, length);
    }
    Pixels<stbi_uc> load8(int* width, int* height, int* channels) const {
        return Pixels<stbi_uc>(stbi_load_from_file(file, width, height, channels, 0));
    }
    Pixels<stbi_us> load16(int* width, int* height, int* channels) const {
        return Pixels<stbi_us>(stbi_load_from_file_16(file, width, height, channels, 0));
    }

  private:
    FILE* file;
};

class MemoryReader {
  public:
    MemoryReader(const uint8_t* data, size_t length)
        : data(data), length(length > size_t(INT_MAX) ? 0 : static_cast<int>(length)) {}

    bool info(int* width, int* height) const {
        int channels;
        return length > 0 && stbi_info_from_memory(data, length, width, height, &channels);
    }
    bool is16Bit() const { return stbi_is_16_bit_from_memory(data, length); }
    bool isNetpbm() const { return IsNetpbmMagic(data, length); }
    Pixels<stbi_uc> load8(int* width, int* height, int* channels) const {
        return Pixels<stbi_uc>(stbi_load_from_memory(data, length, width, height, channels, 0));
    }
    Pixels<stbi_us> load16(int* width, int* height, int* channels) const {
        return Pixels<stbi_us>(stbi_load_16_from_memory(data, length, width, height, channels, 0));
    }

  private:
    const uint8_t* data;
    int length;
};

SourcePictureLoad Refused(const char* message) {
    return SourcePictureLoad{std::nullopt, message};
}

SourcePictureLoad Accepted(int size, std::vector<float> samples) {
    return SourcePictureLoad{SourcePicture{static_cast<uint16_t>(size), std::move(samples)}, {}};
}

// The first test that the picture's size fails, or nothing when it passes them all.
const char* SizeTestFailed(int width, int height) {
    if (width != height)
        return kNotSquare;
    if (width > kMaxPictureSize)
        return kTooBig;
    const double exponent = std::log2(static_cast<double>(width));
    if (exponent != std::trunc(exponent))
        return kNotPowerOfTwo;
    return nullptr;
}

// Pixels of 1 to 4 channels (grey, grey and alpha, RGB, RGBA), top row first, into luminance
// samples with components scaled to [0, 1]. A grey pixel gives its grey level.
template <class Component>
std::vector<float> Luminance(const Component* pixels, int channels, int size, float componentMax) {
    const int colourStep = channels >= 3 ? 1 : 0;
    std::vector<float> samples(size_t(size) * size);
    for (size_t i = 0; i < samples.size(); i++) {
        const Component* pixel = pixels + channels * i;
        const float r = pixel[0] / componentMax;
        const float g = pixel[colourStep] / componentMax;
        const float b = pixel[2 * colourStep] / componentMax;
        samples[i] = (r * 0.299f + g * 0.587f) + b * 0.114f;
    }
    return samples;
}

// This stb_image hands out 16-bit PNM samples in the file's big-endian byte order.
void SwapBytes(stbi_us* components, size_t count) {
    for (size_t i = 0; i < count; i++)
        components[i] = static_cast<stbi_us>(components[i] << 8 | components[i] >> 8);
}

template <class Component, class Reader> SourcePictureLoad Decoded(const Reader& reader, int size) {
    constexpr bool sixteenBit = std::is_same_v<Component, stbi_us>;
    // Asked before decoding, which moves a file away from its start.
    const bool bigEndian = sixteenBit && reader.isNetpbm();
    int width = 0, height = 0, channels = 0;
    Pixels<Component> pixels;
    if constexpr (sixteenBit)
        pixels = reader.load16(&width, &height, &channels);
    else
        pixels = reader.load8(&width, &height, &channels);
    if (!pixels || width != size || height != size || channels < 1 || channels > 4)
        return Refused(kNotAnImage);
    if constexpr (sixteenBit) {
        if (bigEndian)
            SwapBytes(pixels.get(), size_t(size) * size * channels);
    }
    const float componentMax = std::numeric_limits<Component>::max();
    return Accepted(size, Luminance(pixels.get(), channels, size, componentMax));
}

template <class Reader> SourcePictureLoad Load(const Reader& reader) {
    int width = 0, height = 0;
    if (!reader.info(&width, &height) || width < 1 || height < 1)
        return Refused(kNotAnImage);
    if (const char* message = SizeTestFailed(width, height))
        return Refused(message);
    return reader.is16Bit() ? Decoded<stbi_us>(reader, width) : Decoded<stbi_uc>(reader, width);
}

} // namespace

SourcePictureLoad LoadSourcePicture(const std::string& path) {
    return Load(FileReader(path));
}

SourcePictureLoad LoadSourcePictureFromMemory(const uint8_t* data, size_t length) {
    return Load(MemoryReader(data, length));
}
