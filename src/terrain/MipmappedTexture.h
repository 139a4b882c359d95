#pragma once
// A colour texture read on the CPU as GL reads it with repeat wrapping and GL_LINEAR_MIPMAP_LINEAR.
#include "image/Picture.h"

#include <array>
#include <cstdint>
#include <vector>

// One texture with its mipmap chain (each level the 2 x 2 mean of the one before, as GL makes it).
class MipmappedTexture {
  public:
    explicit MipmappedTexture(const Picture& picture);
    // The two levels GL reads for a pixel that covers texelsPerPixel texels of level 0, and their blend.
    struct Footprint {
        size_t lower;
        size_t upper;
        float blend;
        float lowerScale; // level 0's texels to the level's
        float upperScale;
    };
    Footprint footprint(float texelsPerPixel) const;
    // Repeating trilinear read at (u, v) in texels of level 0.
    std::array<float, 3> read(float u, float v, const Footprint& footprint) const;
    uint32_t side() const { return levels_.front().width; }

  private:
    struct Level {
        uint32_t width;
        uint32_t height;
        std::vector<float> rgb;
    };
    std::array<float, 3> bilinear(const Level& level, float u, float v) const;
    std::vector<Level> levels_;
};
