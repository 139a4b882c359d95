#pragma once
// Reads an image file into a new 2-D texture of premultiplied 8-bit RGBA texels.
#include <epoxy/gl.h>

#include <optional>
#include <string>

// The picture's top row becomes the texture's first row (t = 0). Anisotropy is applied only above 1.
// On return the new texture is bound to GL_TEXTURE_2D of the active unit.
GLuint LoadTexture(const std::optional<std::string>& path, GLint minFilter, GLint magFilter,
                   GLint generateMipmaps, float anisotropy);
