#pragma once
// The application logic that the scene drives once per frame. The mouse handlers are optional:
// a simulation takes part in an event kind by also deriving from the matching handler interface,
// and the render view forwards that kind of event only to a simulation that does.

// The host's mouse or scroll-wheel event record, passed on unchanged.
struct MouseEvent {
    float x = 0.0f; // position in the render view, pixels from the top-left corner
    float y = 0.0f;
    float deltaX = 0.0f; // movement (drag) or scroll amount since the last event
    float deltaY = 0.0f;
};

class Simulation {
  public:
    virtual ~Simulation() = default;
    virtual void update() = 0;
    virtual void render() = 0;
};

class MouseDownHandler {
  public:
    virtual ~MouseDownHandler() = default;
    virtual void mouseDown(const MouseEvent& event) = 0;
};

class MouseUpHandler {
  public:
    virtual ~MouseUpHandler() = default;
    virtual void mouseUp(const MouseEvent& event) = 0;
};

class MouseDraggedHandler {
  public:
    virtual ~MouseDraggedHandler() = default;
    virtual void mouseDragged(const MouseEvent& event) = 0;
};

class ScrollWheelHandler {
  public:
    virtual ~ScrollWheelHandler() = default;
    virtual void scrollWheel(const MouseEvent& event) = 0;
};
