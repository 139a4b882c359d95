#pragma once
// The main window: an OpenGL 2.1 compatibility context, the render view on the left and room for
// the control panel on the right, and the frame timer that wakes the event loop.
#include "engine/RenderSurface.h"
#include "host/HostError.h"
#include "host/WindowDescription.h"

#include <SDL.h>

#include <atomic>
#include <functional>
#include <memory>

class SdlSurface : public RenderSurface {
  public:
    // Creates the hidden window and makes its context current; throws HostError.
    explicit SdlSurface(const WindowDescription& description);
    ~SdlSurface() override;
    SdlSurface(const SdlSurface&) = delete;
    SdlSurface& operator=(const SdlSurface&) = delete;

    void scheduleRepeatingTimer(double seconds, std::function<void()> action) override;
    void setNeedsDisplay() override { needsDisplay_ = true; }
    void updateContext() override {} // SDL's drawable follows the window by itself
    void flushBuffer() override;
    std::array<double, 2> bounds() const override;
    void zoom() override;
    void setSwapInterval(int interval) override;

    SDL_Window* window() const { return window_; }
    SDL_GLContext context() const { return context_; }
    // Room for the control panel at the window's right edge, in pixels.
    int panelWidth() const { return panelWidth_; }
    // The window's drawable size in pixels.
    std::array<int, 2> drawableSize() const;
    // Runs before each buffer swap: the host draws the control panel there.
    void setBeforeSwap(std::function<void()> beforeSwap) { beforeSwap_ = std::move(beforeSwap); }
    // True when event is a frame timer tick; the timer may then queue the next one.
    bool takeTimerTick(const SDL_Event& event);
    void runTimerAction() const;
    // Whether a redraw was requested since the last call.
    bool takeNeedsDisplay();

  private:
    struct TimerState {
        Uint32 eventType = 0;
        double interval = 0.0;
        Uint64 nextTick = 0;
        std::atomic<bool> tickPending{false};
    };
    static Uint32 timerCallback(Uint32 interval, void* state);

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::function<void()> beforeSwap_;
    std::function<void()> timerAction_;
    std::unique_ptr<TimerState> timerState_ = std::make_unique<TimerState>();
    SDL_TimerID timerId_ = 0;
    int panelWidth_ = 0;
    bool needsDisplay_ = false;
};
