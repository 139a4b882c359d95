#include "engine/LoadTexture.h"

#include "engine/FatalError.h"
#include "image/PictureDecoding.h"

#include <cstdint>
#include <vector>

namespace {

// A texture is one of the application's own pictures; four times the sides the tools make is the
// most any can need, and a larger header is a broken file.
constexpr uint32_t kMaxTextureSide = 4096;

// Colour times alpha, rounded, as a premultiplied-alpha bitmap holds it.
void PremultiplyAlpha(std::vector<uint8_t>& rgba) {
    for (size_t i = 0; i < rgba.size(); i += 4) {
        const unsigned alpha = rgba[i + 3];
        for (size_t channel = 0; channel < 3; ++channel) {
            rgba[i + channel] = static_cast<uint8_t>((rgba[i + channel] * alpha + 127) / 255);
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
    // The first image of the file, top row first.
    const PictureDecode decode = DecodePictureFile(*path, kMaxTextureSide);
    if (!decode.picture) {
        FatalError("Error: can't load texture %s: %s\n", path->c_str(), decode.reason.c_str());
    }
    std::vector<uint8_t> rgba = decode.picture->rgba8();
    PremultiplyAlpha(rgba);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    SetFiltering(minFilter, magFilter, generateMipmaps, anisotropy);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(decode.picture->width()),
                 static_cast<GLsizei>(decode.picture->height()), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return texture;
}
