#pragma once
// Small steps on programs and textures that the application's drawing is built from, so that
// code above the engine issues no GL calls of its own for its resources.
#include "engine/Types.h"

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Sets a float uniform of the current program, looked up by name at the moment of setting.
void SetUniform(GLuint program, const char* name, float value);
// Sets the samplers, in order, to consecutive units from firstUnit; leaves no program current.
void SetSamplerUnits(GLuint program, std::span<const char* const> samplers, GLint firstUnit);
// Sets the same float uniform in every program in turn; leaves no program current.
void SetUniformInPrograms(std::span<const GLuint> programs, const char* name, float value);
// Binds the textures to GL_TEXTURE_2D of consecutive units from firstUnit, then makes unit 0 active.
void BindTextureUnits(GLenum firstUnit, std::span<const GLuint> textures);
// Binds the texture to GL_TEXTURE_2D of the active unit and sets its min and then its mag filter.
void BindWithFilter(GLuint texture, GLint filter);
// Uploads side x side floats, row 0 first, as one 32-bit float channel into the bound texture,
// clamped at the edges; mipmaps are generated from every later upload on.
void UploadLuminanceFloat(GLsizei side, const float* samples);
// Fills texture (made first when 0) with side x side RGBA 8-bit pixels, row 0 first, drawn with
// nearest filtering and clamped at the edges; leaves it bound to the active unit.
void UploadRgba8(GLuint& texture, GLsizei side, std::span<const uint8_t> rgba);
// Generates the mipmaps of a small float texture like the one above and deletes it again, leaving
// the active unit's binding as it was: the driver builds its code for that generation the first
// time, which otherwise falls on the first upload that regenerates the chain.
void WarmLuminanceFloatMipmaps();
// Makes a vertex buffer and an index buffer filled with the data, drawn unchanged from then on;
// leaves neither bound.
void MakeStaticBuffers(std::span<const float> vertices, std::span<const uint32_t> indices,
                       GLuint& vertexBuffer, GLuint& indexBuffer);
// The viewport's rectangle of the current framebuffer as 8-bit RGB, top row first.
struct RgbPixels {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;
};
RgbPixels ReadViewportRgb();
// Sets the viewport to width x height and clears it to the grey level.
void ClearViewport(int width, int height, float grey);
// The GL's current modelview matrix and viewport (x, y, width, height).
matrix44f CurrentModelview();
std::array<int, 4> CurrentViewport();
