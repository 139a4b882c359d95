/*
 * Owns one GL texture name and fills its storage in bands of rows. The constructor allocates the
 * storage, uploadRows writes into it, and release hands the name over; a name of 0 marks an object
 * that owns nothing. Each bind goes through a scope object that restores the earlier binding.
 */
#include "engine/StagedFloatTexture.h"

#include <utility>

namespace {
// Binds the texture to the active unit for the scope and then binds back what was there.
class BoundForScope {
  public:
    explicit BoundForScope(GLuint texture) {
        // The binding belongs to the active texture unit, so that unit must not change within the
        // scope.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    BoundForScope(const BoundForScope&) = delete;
    BoundForScope& operator=(const BoundForScope&) = delete;
    ~BoundForScope() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_)); }

  private:
    GLint previous_ = 0;
};
} // namespace

StagedFloatTexture::StagedFloatTexture(GLsizei side) : side_(side) {
    glGenTextures(1, &name_);
    const BoundForScope bound(name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Without this the default minifying filter would expect mipmaps and treat the texture as
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE32F_ARB, side, side, 0, GL_LUMINANCE, GL_FLOAT, nullptr);
}

StagedFloatTexture::StagedFloatTexture(StagedFloatTexture&& other) noexcept
    : name_(std::exchange(other.name_, 0)), side_(other.side_) {}

StagedFloatTexture& StagedFloatTexture::operator=(StagedFloatTexture&& other) noexcept {
    // Moving onto itself would otherwise delete the texture it is keeping.
    if (this != &other) {
        glDeleteTextures(1, &name_);
        name_ = std::exchange(other.name_, 0);
        side_ = other.side_;
    }
    return *this;
}

StagedFloatTexture::~StagedFloatTexture() {
    glDeleteTextures(1, &name_);
}

void StagedFloatTexture::uploadRows(GLsizei firstRow, GLsizei rowCount, const float* samples) const {
    const BoundForScope bound(name_);
    // Rows are read tightly packed: floats take 4 bytes, so GL's default unpack alignment of 4
    // adds no padding.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, firstRow, side_, rowCount, GL_LUMINANCE, GL_FLOAT, samples);
}

GLuint StagedFloatTexture::release() {
    return std::exchange(name_, 0);
}
