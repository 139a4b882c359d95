#pragma once
// A modal alert drawn with Dear ImGui in a small window of its own. SDL's X11 message box needs
// the X server's core fonts, which many systems (and Xvfb) lack; this one brings its font along.
#include <SDL.h>

#include <string>
#include <vector>

struct ImGuiContext;

class AlertWindow {
  public:
    // A hidden window titled title, above parent when there is one.
    AlertWindow(const std::string& title, SDL_Window* parent);
    ~AlertWindow();
    AlertWindow(const AlertWindow&) = delete;
    AlertWindow& operator=(const AlertWindow&) = delete;

    // False when no window or context could be made.
    bool valid() const { return context_ != nullptr; }
    // Shows the alert until Return, Escape, the button or closing the window dismisses it. Events
    // meant for other windows wait and are queued again afterwards.
    void run(const std::string& message, const std::string& button);

  private:
    bool isOwnEvent(const SDL_Event& event) const;
    static bool dismisses(const SDL_Event& event);
    // The tallest the alert may be on its screen.
    float largestHeight() const;
    // Draws one frame; true when the button was pressed.
    bool drawFrame(const std::string& message, const std::string& button);

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    ImGuiContext* imgui_ = nullptr;
    ImGuiContext* previousImGui_ = nullptr;
    SDL_Window* previousWindow_ = nullptr;
    SDL_GLContext previousContext_ = nullptr;
    std::vector<SDL_Event> deferred_;
};
