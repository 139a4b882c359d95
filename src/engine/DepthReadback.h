#pragma once
// One depth value read back from the framebuffer through a pixel buffer, so the read does not stall
// the pipeline: a value asked for in one frame is taken in a later one, once the GL has it.
#include <epoxy/gl.h>

#include <optional>

class DepthReadback {
  public:
    DepthReadback() = default;
    ~DepthReadback();
    DepthReadback(const DepthReadback&) = delete;
    DepthReadback& operator=(const DepthReadback&) = delete;

    // Starts reading the depth at window pixel (x, y) of the current framebuffer; a read still
    // under way is dropped.
    void request(int x, int y);
    // The depth of the last request once the GL has it, else nothing; never waits. Each value is
    // given once.
    std::optional<float> take();

  private:
    GLuint buffer_ = 0;
    GLsync fence_ = nullptr;
    bool pending_ = false;
};
