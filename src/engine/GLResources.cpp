/*
 * Wraps short GL sequences for uniforms, textures, viewport reads and static buffers. The
 * functions keep no state of their own and act on the current context, so some rely on the program
 * or texture the caller has made current. Several finish by resetting a binding to 0 rather than
 * to its earlier value.
 */
#include "engine/GLResources.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>

void SetUniform(GLuint program, const char* name, float value) {
    // glUniform1f writes to the current program, so program must already be current. An unknown
    // name gives location -1, which GL ignores silently.
    glUniform1f(glGetUniformLocation(program, name), value);
}

void SetSamplerUnits(GLuint program, std::span<const char* const> samplers, GLint firstUnit) {
    glUseProgram(program);
    GLint unit = firstUnit;
    for (const char* sampler : samplers) {
        // A sampler takes a plain unit index, not a GL_TEXTURE enum: from firstUnit 2, three
        // samplers get 2, 3 and 4.
        glUniform1i(glGetUniformLocation(program, sampler), unit++);
    }
    glUseProgram(0);
}

void SetUniformInPrograms(std::span<const GLuint> programs, const char* name, float value) {
    for (GLuint program : programs) {
        glUseProgram(program);
        SetUniform(program, name, value);
        glUseProgram(0);
    }
}

void BindTextureUnits(GLenum firstUnit, std::span<const GLuint> textures) {
    GLenum unit = firstUnit;
    for (GLuint texture : textures) {
        // The unit enums are consecutive, so starting at GL_TEXTURE1 two textures land on units 1
        // and 2.
        glActiveTexture(unit++);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    glActiveTexture(GL_TEXTURE0);
}

void BindWithFilter(GLuint texture, GLint filter) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void UploadLuminanceFloat(GLsizei side, const float* samples) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE32F_ARB, side, side, 0, GL_LUMINANCE, GL_FLOAT, samples);
    // Stays on the texture, so every later upload rebuilds the mipmap chain.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, 1);
}

void UploadRgba8(GLuint& texture, GLsizei side, std::span<const uint8_t> rgba) {
    if (texture == 0) {
        glGenTextures(1, &texture);
    }
    BindWithFilter(texture, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Side 2 needs exactly 16 bytes. On any other size a null pointer goes in, which, with no
    // pixel unpack buffer bound, allocates the storage and leaves its texels undefined.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.size() == size_t(side) * size_t(side) * 4 ? rgba.data() : nullptr);
}

void WarmLuminanceFloatMipmaps() {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    GLuint scratch = 0;
    glGenTextures(1, &scratch);
    glBindTexture(GL_TEXTURE_2D, scratch);
    // The flag must precede the upload here, since specifying level 0 is what triggers generation.
    // A 2 x 2 image has one further level to build.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, 1);
    const float samples[4] = {};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE32F_ARB, 2, 2, 0, GL_LUMINANCE, GL_FLOAT, samples);
    glDeleteTextures(1, &scratch);
    // Deleting a bound texture resets its binding to 0, so the earlier one is restored afterwards.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

matrix44f CurrentModelview() {
    matrix44f modelview(1.0f);
    // glm stores matrices by column, as GL returns them, so no transpose is needed.
    glGetFloatv(GL_MODELVIEW_MATRIX, glm::value_ptr(modelview));
    return modelview;
}

std::array<int, 4> CurrentViewport() {
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    return {viewport[0], viewport[1], viewport[2], viewport[3]};
}

RgbPixels ReadViewportRgb() {
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    RgbPixels pixels;
    pixels.width = static_cast<uint32_t>(std::max(viewport[2], 0));
    pixels.height = static_cast<uint32_t>(std::max(viewport[3], 0));
    const size_t rowBytes = static_cast<size_t>(pixels.width) * 3;
    std::vector<uint8_t> bottomUp(rowBytes * pixels.height);
    // Rows are packed without padding to match rowBytes. At width 5 a row is 15 bytes, which an
    // alignment of 4 would stretch to 16, past the end of the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(viewport[0], viewport[1], viewport[2], viewport[3], GL_RGB, GL_UNSIGNED_BYTE,
                 bottomUp.data());
    pixels.rgb.resize(bottomUp.size());
    for (uint32_t row = 0; row < pixels.height; ++row) { // GL rows run bottom up
        // With height 3, output row 0 comes from GL row 2.
        std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>((pixels.height - 1 - row) * rowBytes),
                    rowBytes, pixels.rgb.begin() + static_cast<std::ptrdiff_t>(row * rowBytes));
    }
    return pixels;
}

void ClearViewport(int width, int height, float grey) {
    glViewport(0, 0, width, height);
    glClearColor(grey, grey, grey, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// The caller owns both new names; what the references held before is overwritten, not deleted.
void MakeStaticBuffers(std::span<const float> vertices, std::span<const uint32_t> indices,
                       GLuint& vertexBuffer, GLuint& indexBuffer) {
    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size_bytes()), vertices.data(),
                 GL_STATIC_DRAW);
    // Left bound, this buffer would make a later vertex pointer call read its address as an
    // offset.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glGenBuffers(1, &indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size_bytes()), indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}
