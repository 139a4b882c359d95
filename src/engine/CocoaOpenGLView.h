#pragma once
// The render view: starts the frame timer, creates the scene and the configured simulation once
// the GL context exists, hands size changes to the scene, draws one frame per redraw and records
// keys in pressedKeys. The host supplies the window side through RenderSurface.
#include "engine/RenderSurface.h"
#include "engine/Simulation.h"

#include <cstdint>

class Scene;

class CocoaOpenGLView {
  public:
    explicit CocoaOpenGLView(RenderSurface& surface);

    void awakeFromNib();
    void animationTimer();
    void prepareOpenGL();
    void reshape();
    void drawRect();
    // The design's answers to the window system, kept by their names; the SDL host sends every key
    // and the first click to the view without asking.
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
