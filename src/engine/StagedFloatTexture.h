#pragma once
// A one-channel float texture filled a band of rows at a time, so that a large one reaches the GL
// over several frames while another texture is drawn. Only its full-size level is kept: nothing
// samples the height texture's mipmaps. Each call leaves the active unit's binding as it was.
#include <epoxy/gl.h>

#include <cstdint>

class StagedFloatTexture {
  public:
    // side x side texels, clamped at the edges, their contents undefined until uploaded.
    explicit StagedFloatTexture(GLsizei side);
    StagedFloatTexture(StagedFloatTexture&& other) noexcept;
    StagedFloatTexture& operator=(StagedFloatTexture&& other) noexcept;
    StagedFloatTexture(const StagedFloatTexture&) = delete;
    StagedFloatTexture& operator=(const StagedFloatTexture&) = delete;
    // Deletes the texture unless it was released.
    ~StagedFloatTexture();

    // Rows firstRow to firstRow + rowCount - 1, side floats each.
    void uploadRows(GLsizei firstRow, GLsizei rowCount, const float* samples) const;
    // The texture, now the caller's to delete.
    GLuint release();
    GLuint name() const { return name_; }

  private:
    GLuint name_ = 0;
    GLsizei side_ = 0;
};
