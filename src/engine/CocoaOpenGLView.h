#pragma once
// The render view: starts the frame timer, creates the scene and the configured simulation once
// the GL context exists, hands size changes to the scene, draws one frame per redraw and records
// keys in pressedKeys. The host supplies the window side through RenderSurface.
#include "engine/Simulation.h"

#include <array>
#include <cstdint>
#include <functional>

class Scene;

class RenderSurface {
  public:
    virtual ~RenderSurface() = default;
    // Calls action on the main thread every `seconds`, also while the user drags.
    virtual void scheduleRepeatingTimer(double seconds, std::function<void()> action) = 0;
    // Asks for one later drawRect; requests made before it happens give one redraw.
    virtual void setNeedsDisplay() = 0;
    // The drawable follows the view's new size.
    virtual void updateContext() = 0;
    // Presents the back buffer.
    virtual void flushBuffer() = 0;
    // The view's width and height in points.
    virtual std::array<double, 2> bounds() const = 0;
    // The window takes its standard, screen-filling frame.
    virtual void zoom() = 0;
    // 1: buffer swaps wait for the vertical blank; 0: they do not.
    virtual void setSwapInterval(int interval) = 0;
};

class CocoaOpenGLView {
  public:
    explicit CocoaOpenGLView(RenderSurface& surface);

    void awakeFromNib();
    void animationTimer();
    void prepareOpenGL();
    void reshape();
    void drawRect();
    bool acceptsFirstResponder() const { return true; }
    bool acceptsFirstMouse() const { return true; }
    // character is the first UTF-16 code unit of the key's text (F1 = 0xF704 ... ).
    void keyDown(uint16_t character);
    void keyUp(uint16_t character);
    void mouseDown(const MouseEvent& event);
    void mouseUp(const MouseEvent& event);
    void mouseDragged(const MouseEvent& event);
    void scrollWheel(const MouseEvent& event);

    Scene* scene() const { return scene_; }

  private:
    RenderSurface& surface_;
    Scene* scene_ = nullptr;
};

// The frame timer's interval: 1/60 s in single precision, widened.
constexpr double kAnimationTimerInterval = static_cast<double>(1.0f / 60.0f);
