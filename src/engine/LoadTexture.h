#pragma once
// Reads an image file into a new 2-D texture of premultiplied 8-bit RGBA texels.
#include <epoxy/gl.h>

#include <optional>
#include <string>
#include <vector>

// The picture's top row becomes the texture's first row (t = 0). Anisotropy is applied only above 1.
// On return the new texture is bound to GL_TEXTURE_2D of the active unit.
GLuint LoadTexture(const std::optional<std::string>& path, GLint minFilter, GLint magFilter,
                   GLint generateMipmaps, float anisotropy);
// The same for several files with one filtering: they are decoded side by side, then uploaded in
// their order, which is also the order in which a failure is reported. The last one stays bound.
std::vector<GLuint> LoadTextures(const std::vector<std::string>& paths, GLint minFilter, GLint magFilter,
                                 GLint generateMipmaps, float anisotropy);
