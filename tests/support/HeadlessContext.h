#pragma once
// An OpenGL compatibility context without a display: EGL on Mesa (surfaceless platform) with a
// pbuffer as its default framebuffer, so glReadPixels sees what was drawn.
#include <epoxy/egl.h>

// Size of the default framebuffer of the GL tests.
constexpr int kHeadlessWidth = 1280;
constexpr int kHeadlessHeight = 800;

class HeadlessContext {
  public:
    HeadlessContext(int width, int height);
    ~HeadlessContext();
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

    // False, with the reason in error(), when no context could be made.
    bool valid() const { return context != EGL_NO_CONTEXT; }
    const char* error() const { return failure; }
    void swapBuffers();

  private:
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    const char* failure = nullptr;
};
