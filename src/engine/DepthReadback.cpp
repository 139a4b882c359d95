#include "engine/DepthReadback.h"

namespace {
// Without fences (before GL 3.2 and ARB_sync) the value is taken a frame later, when the read has
// all but surely finished, and only then might the GL wait.
bool HasFences() {
    return epoxy_gl_version() >= 32 || epoxy_has_gl_extension("GL_ARB_sync");
}
} // namespace

DepthReadback::~DepthReadback() {
    if (fence_ != nullptr) {
        glDeleteSync(fence_);
    }
    if (buffer_ != 0) {
        glDeleteBuffers(1, &buffer_);
    }
}

void DepthReadback::request(int x, int y) {
    if (buffer_ == 0) {
        glGenBuffers(1, &buffer_);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer_);
        glBufferData(GL_PIXEL_PACK_BUFFER, sizeof(GLfloat), nullptr, GL_STREAM_READ);
    } else {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer_);
    }
    // With a pack buffer bound the read goes into it and returns at once.
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (fence_ != nullptr) {
        glDeleteSync(fence_);
        fence_ = nullptr;
    }
    if (HasFences()) {
        fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        // Without a flush the fence might never reach the GL, and a wait of 0 would never see it pass.
        glFlush();
    }
    pending_ = true;
}

std::optional<float> DepthReadback::take() {
    if (!pending_ || (fence_ != nullptr && glClientWaitSync(fence_, 0, 0) == GL_TIMEOUT_EXPIRED)) {
        return std::nullopt;
    }
    if (fence_ != nullptr) {
        glDeleteSync(fence_);
        fence_ = nullptr;
    }
    pending_ = false;
    GLfloat depth = 1.0f;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer_);
    glGetBufferSubData(GL_PIXEL_PACK_BUFFER, 0, sizeof(depth), &depth);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return depth;
}
