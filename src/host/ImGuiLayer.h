#pragma once
// Dear ImGui on the SDL window: feeds it events, starts frames and draws them over the scene.
#include <SDL.h>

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
};
