#pragma once
// Dear ImGui on the SDL window: feeds it events, starts frames and draws them over the scene.
// ImGui 1.86 reads the pointer, the buttons and the modifier keys once a frame from SDL's current
// state, so a press and its release between two frames, or a click after which the pointer moved
// on, were lost. The layer keeps them as the events left them, and the host and the file chooser
// start one ImGui frame for every click or key, so each reaches its window at its own place and
// with its own modifiers.
#include <SDL.h>

#include <array>

class ImGuiLayer {
  public:
    ImGuiLayer(SDL_Window* window, SDL_GLContext context);
    ~ImGuiLayer();
    ImGuiLayer(const ImGuiLayer&) = delete;
    ImGuiLayer& operator=(const ImGuiLayer&) = delete;

    void processEvent(const SDL_Event& event);
    void newFrame();
    // Ends the frame without drawing it.
    void endFrame();
    // Ends the frame and draws it, leaving the GL state as the scene set it.
    void render();
    // The user is typing into, or pointing at, an ImGui window.
    bool wantsKeyboard() const;
    bool wantsMouse() const;
    // Events that must reach ImGui in a frame of their own, before the next event changes what it
    // polls: clicks, keys and typed text.
    static bool IsClickOrKey(const SDL_Event& event);

  private:
    bool pointerSeen_ = false;
    float pointerX_ = 0.0f;
    float pointerY_ = 0.0f;
    std::array<bool, 3> buttons_{}; // left, right, middle as the last button events left them
    SDL_Keymod modifiers_ = KMOD_NONE;
};
