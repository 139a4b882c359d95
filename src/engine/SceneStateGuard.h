#pragma once
// Keeps the scene's GL state across ImGui's drawing. The OpenGL2 backend saves most state itself
// but draws client-side arrays with the fixed pipeline on unit 0, so while it runs the buffers,
// program and texture unit are neutral; the viewport, current colour and vertex arrays come back.
#include <epoxy/gl.h>

#include <array>

class SceneStateGuard {
  public:
    SceneStateGuard();
    ~SceneStateGuard();
    SceneStateGuard(const SceneStateGuard&) = delete;
    SceneStateGuard& operator=(const SceneStateGuard&) = delete;

  private:
    std::array<GLint, 4> viewport_{};
    GLint program_ = 0;
    GLint arrayBuffer_ = 0;
    GLint elementBuffer_ = 0;
    GLint activeTexture_ = GL_TEXTURE0;
    GLint clientActiveTexture_ = GL_TEXTURE0;
};
