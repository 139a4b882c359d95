#pragma once
// A decoded picture: width x height pixels of 1 to 4 channels (grey, grey and alpha, RGB, RGBA), top
// row first, each component in the type the file stored it in, so 16-bit and float samples keep
// their precision.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class Picture {
  public:
    using Components = std::variant<std::vector<uint8_t>, std::vector<uint16_t>, std::vector<float>>;

    // componentMax is the stored value that stands for full intensity (255, 65535, a PGM's maximum),
    // 1 for float samples, which are used as they are.
    Picture(uint32_t width, uint32_t height, int channels, Components components, float componentMax);

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    int channels() const { return channels_; }
    size_t pixelCount() const { return size_t{width_} * height_; }
    bool hasColour() const { return channels_ >= 3; }
    bool hasAlpha() const { return channels_ == 2 || channels_ == 4; }
    const Components& components() const { return components_; }
    float componentMax() const { return componentMax_; }

    // Component channel of pixel (row-major index) divided by the maximum: in [0, 1] for integer
    // samples, as stored for float ones.
    float component(size_t pixel, int channel) const;

    // Four bytes per pixel, red, green, blue, alpha, not premultiplied; grey gives equal colours and
    // a picture without alpha is opaque. Components are clamped to [0, 1] and rounded.
    std::vector<uint8_t> rgba8() const;

  private:
    uint32_t width_;
    uint32_t height_;
    int channels_;
    Components components_;
    float componentMax_;
};

struct PictureSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// What a header says, or why it could not be read.
struct PictureSizeRead {
    std::optional<PictureSize> size;
    std::string reason;
};

// The decoded picture, or the decoder's reason for refusing the file.
struct PictureDecode {
    std::optional<Picture> picture;
    std::string reason;
};

inline PictureSizeRead SizeRefused(std::string reason) {
    return {std::nullopt, std::move(reason)};
}
inline PictureDecode DecodeRefused(std::string reason) {
    return {std::nullopt, std::move(reason)};
}
