/*
 * Owns the main window, its OpenGL context and the repeating frame timer. The timer callback runs
 * on another thread and does no frame work itself: it pushes an event, which takeTimerTick
 * recognises, and runTimerAction then runs the stored action on its caller's thread. tickPending
 * links the two sides, so a slow event loop finds one waiting tick instead of a backlog. Redraw
 * requests travel separately, in a flag that takeNeedsDisplay reads and clears in one step.
 */
#include "host/SdlSurface.h"

#include "host/GLWindow.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace {
// The smallest render view the window can be shrunk to.
constexpr int kMinimumViewWidth = 160;
constexpr int kMinimumHeight = 240;
} // namespace

SdlSurface::SdlSurface(const WindowDescription& description) : panelWidth_(description.panelWidth) {
    timerState_->eventType = SDL_RegisterEvents(1);
    // SDL answers with the largest Uint32 when it has no user event numbers left.
    if (timerState_->eventType == static_cast<Uint32>(-1)) {
        throw HostError(std::string("cannot register the frame timer event: ") + SDL_GetError());
    }
    if (!CreateGLWindow(description, window_, context_)) {
        throw HostError(std::string("cannot create an OpenGL 2.1 window: ") + SDL_GetError());
    }
    SDL_GL_MakeCurrent(window_, context_);
    // The panel's width is added so that shrinking the window cannot use up the view: a 300 pixel
    // panel gives a minimum width of 460.
    SDL_SetWindowMinimumSize(window_, panelWidth_ + kMinimumViewWidth, kMinimumHeight);
}

SdlSurface::~SdlSurface() {
    // The timer goes first because its callback holds a raw pointer to timerState_.
    if (timerId_ != 0) {
        SDL_RemoveTimer(timerId_);
    }
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
}

void SdlSurface::scheduleRepeatingTimer(double seconds, std::function<void()> action) {
    // A second call replaces the first timer. The old one is removed before the state is
    // rewritten, since interval and nextTick are plain fields that the callback uses without a
    // lock.
    if (timerId_ != 0) {
        SDL_RemoveTimer(timerId_);
    }
    timerAction_ = std::move(action);
    timerState_->interval = seconds;
    timerState_->nextTick = SDL_GetPerformanceCounter();
    timerId_ = SDL_AddTimer(std::max<Uint32>(1, static_cast<Uint32>(seconds * 1000.0)), timerCallback,
                            timerState_.get());
    if (timerId_ == 0) {
        throw HostError(std::string("cannot start the frame timer: ") + SDL_GetError());
    }
}

// Runs on SDL's timer thread: queues one tick unless one is still waiting, and keeps the average
// period at the interval although SDL counts whole milliseconds.
Uint32 SdlSurface::timerCallback(Uint32 /*interval*/, void* opaque) {
    auto* state = static_cast<TimerState*>(opaque);
    if (!state->tickPending.exchange(true)) {
        SDL_Event event{};
        event.type = state->eventType;
        SDL_PushEvent(&event);
    }
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    const Uint64 now = SDL_GetPerformanceCounter();
    state->nextTick += static_cast<Uint64>(state->interval * frequency);
    if (state->nextTick <= now) {
        state->nextTick = now + static_cast<Uint64>(state->interval * frequency); // skip missed ticks
    }
    // Each wait is measured to nextTick, so rounding errors do not add up: at 60 ticks a second
    // the waits mix 16 and 17 ms.
    const double milliseconds = static_cast<double>(state->nextTick - now) * 1000.0 / frequency;
    // SDL cancels a timer whose callback returns 0, hence the floor of 1.
    return std::max<Uint32>(1, static_cast<Uint32>(std::lround(milliseconds)));
}

bool SdlSurface::takeTimerTick(const SDL_Event& event) {
    if (event.type != timerState_->eventType) {
        return false;
    }
    timerState_->tickPending = false;
    return true;
}

void SdlSurface::runTimerAction() const {
    if (timerAction_) {
        timerAction_();
    }
}

bool SdlSurface::takeNeedsDisplay() {
    return std::exchange(needsDisplay_, false);
}

void SdlSurface::flushBuffer() {
    if (beforeSwap_) {
        beforeSwap_();
    }
    SDL_GL_SwapWindow(window_);
}

std::array<double, 2> SdlSurface::bounds() const {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    // Both sides stay at 1 or more, so an aspect ratio made from them never divides by zero.
    return {static_cast<double>(std::max(width - panelWidth_, 1)), static_cast<double>(std::max(height, 1))};
}

void SdlSurface::zoom() {
    const int display = SDL_GetWindowDisplayIndex(window_);
    SDL_Rect usable;
    // Without a window manager maximising does nothing, so take the usable area first.
    if (display >= 0 && SDL_GetDisplayUsableBounds(display, &usable) == 0) {
        SDL_SetWindowSize(window_, usable.w, usable.h);
        SDL_SetWindowPosition(window_, usable.x, usable.y);
    }
    SDL_ShowWindow(window_);
    SDL_MaximizeWindow(window_);
}

void SdlSurface::setSwapInterval(int interval) {
    SDL_GL_SetSwapInterval(interval);
}

std::array<int, 2> SdlSurface::drawableSize() const {
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    return {width, height};
}
