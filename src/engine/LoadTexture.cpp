#include "engine/LoadTexture.h"

#include "engine/FatalError.h"
#include "image/MipmapChain.h"
#include "image/PictureDecoding.h"

#include <cstdint>
#include <future>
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

void SetFiltering(GLint minFilter, GLint magFilter, float anisotropy) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    // NaN compares false, so it sets nothing either.
    if (anisotropy > 1.0f) {
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    }
}

} // namespace

namespace {
// A texture file decoded into texels, or why it could not be.
struct TextureTexels {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
    std::vector<MipmapLevel> mipmaps; // when they are to be generated
    std::string failure;
};

// The first image of the file, top row first; no GL, so it can run beside other decodes.
TextureTexels DecodeTextureFile(const std::string& path, GLint generateMipmaps) {
    const PictureDecode decode = DecodePictureFile(path, kMaxTextureSide);
    if (!decode.picture) {
        return {0, 0, {}, {}, decode.reason};
    }
    TextureTexels texels{decode.picture->width(), decode.picture->height(), decode.picture->rgba8(), {}, {}};
    PremultiplyAlpha(texels.rgba);
    if (generateMipmaps != 0) {
        texels.mipmaps = MipmapChain(texels.width, texels.height, texels.rgba);
    }
    return texels;
}

void UploadLevel(GLint level, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

GLuint UploadTexture(const std::string& path, const TextureTexels& texels, GLint minFilter, GLint magFilter,
                     GLint generateMipmaps, float anisotropy) {
    if (!texels.failure.empty()) {
        FatalError("Error: can't load texture %s: %s\n", path.c_str(), texels.failure.c_str());
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    SetFiltering(minFilter, magFilter, anisotropy);
    UploadLevel(0, texels.width, texels.height, texels.rgba);
    for (size_t i = 0; i < texels.mipmaps.size(); ++i) {
        const MipmapLevel& level = texels.mipmaps[i];
        UploadLevel(static_cast<GLint>(i + 1), level.width, level.height, level.rgba);
    }
    // Switched on only now, the driver builds no chain of its own; a later upload still rebuilds it.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, generateMipmaps);
    return texture;
}
} // namespace

GLuint LoadTexture(const std::optional<std::string>& path, GLint minFilter, GLint magFilter,
                   GLint generateMipmaps, float anisotropy) {
    if (!path) {
        FatalError("Error: can't load nil texture");
    }
    return UploadTexture(*path, DecodeTextureFile(*path, generateMipmaps), minFilter, magFilter,
                         generateMipmaps, anisotropy);
}

std::vector<GLuint> LoadTextures(const std::vector<std::string>& paths, GLint minFilter, GLint magFilter,
                                 GLint generateMipmaps, float anisotropy) {
    std::vector<std::future<TextureTexels>> decodes;
    for (const std::string& path : paths) {
        decodes.push_back(std::async(std::launch::async, DecodeTextureFile, path, generateMipmaps));
    }
    std::vector<GLuint> textures;
    for (size_t i = 0; i < paths.size(); ++i) {
        textures.push_back(
            UploadTexture(paths[i], decodes[i].get(), minFilter, magFilter, generateMipmaps, anisotropy));
    }
    return textures;
}
