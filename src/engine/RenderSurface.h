#pragma once
// What the render view needs of the host's window: a frame timer, redraw requests, the drawable,
// presenting, the view's size, zooming and the swap interval.
#include <array>
#include <functional>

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
