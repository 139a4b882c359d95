#include "engine/LoadTexture.h"

#include "engine/FatalError.h"

#include <cstdint>
#include <memory>
#include <stb_image.h>

namespace {

constexpr int kChannels = 4;

struct ImageDeleter {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};
using ImagePixels = std::unique_ptr<stbi_uc, ImageDeleter>;

// Colour times alpha, rounded, as a premultiplied-alpha bitmap holds it.
void PremultiplyAlpha(stbi_uc* pixels, size_t pixelCount) {
    for (size_t i = 0; i < pixelCount; ++i) {
        stbi_uc* pixel = pixels + i * kChannels;
        const unsigned alpha = pixel[3];
        for (int channel = 0; channel < 3; ++channel) {
            pixel[channel] = static_cast<stbi_uc>((pixel[channel] * alpha + 127) / 255);
        }
    }
}

void SetFiltering(GLint minFilter, GLint magFilter, GLint generateMipmaps, float anisotropy) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, generateMipmaps);
    // NaN compares false, so it sets nothing either.
    if (anisotropy > 1.0f) {
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    }
}

} // namespace

GLuint LoadTexture(const std::optional<std::string>& path, GLint minFilter, GLint magFilter,
                   GLint generateMipmaps, float anisotropy) {
    if (!path) {
        FatalError("Error: can't load nil texture");
    }
    int width = 0;
    int height = 0;
    int fileChannels = 0;
    // stb_image yields the first image of the file, top row first.
    ImagePixels pixels(stbi_load(path->c_str(), &width, &height, &fileChannels, kChannels));
    if (!pixels) {
        FatalError("Error: can't load texture %s: %s\n", path->c_str(), stbi_failure_reason());
    }
    PremultiplyAlpha(pixels.get(), static_cast<size_t>(width) * static_cast<size_t>(height));

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    SetFiltering(minFilter, magFilter, generateMipmaps, anisotropy);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.get());
    return texture;
}
