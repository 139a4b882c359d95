/*
 * Records pointer, button and modifier state from events and writes it over what ImGui's SDL
 * backend polled, just before each ImGui frame starts. Events go through processEvent() first,
 * then newFrame() opens a frame, and the windows are built in it. Each opened frame must be closed
 * by either endFrame() or render() before the next newFrame().
 */
#include "host/ImGuiLayer.h"

#include "engine/SceneStateGuard.h"

#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

ImGuiLayer::ImGuiLayer(SDL_Window* window, SDL_GLContext context) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr; // the application writes no files
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(window, context);
    ImGui_ImplOpenGL2_Init();
}

ImGuiLayer::~ImGuiLayer() {
    // The backends are shut down while the ImGui context still exists, because they keep their
    // data in it.
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

namespace {
// ImGui's button index for an SDL button, or -1 for one it does not know.
int ButtonIndex(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        return -1;
    }
}
} // namespace

void ImGuiLayer::processEvent(const SDL_Event& event) {
    ImGui_ImplSDL2_ProcessEvent(&event);
    switch (event.type) {
    case SDL_MOUSEMOTION:
        pointerSeen_ = true;
        pointerX_ = static_cast<float>(event.motion.x);
        pointerY_ = static_cast<float>(event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        pointerSeen_ = true;
        pointerX_ = static_cast<float>(event.button.x);
        pointerY_ = static_cast<float>(event.button.y);
        if (const int index = ButtonIndex(event.button.button); index >= 0) {
            // Only the three known buttons have a slot in buttons_; others are left to the
            // backend.
            buttons_[static_cast<size_t>(index)] = event.type == SDL_MOUSEBUTTONDOWN;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        modifiers_ = static_cast<SDL_Keymod>(event.key.keysym.mod);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
            // From here newFrame() leaves the backend's own pointer state in place until another
            // motion or button event arrives.
            pointerSeen_ = false;
        }
        break;
    default:
        break;
    }
}

void ImGuiLayer::newFrame() {
    SceneStateGuard guard; // the first frame uploads the font texture
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // This has to come after the backend's NewFrame, which would overwrite it, and before
    // ImGui::NewFrame, which reads it.
    if (pointerSeen_) {
        io.MousePos = ImVec2(pointerX_, pointerY_);
        for (size_t i = 0; i < buttons_.size(); ++i) {
            io.MouseDown[i] = buttons_[i];
        }
    }
    io.KeyCtrl = (modifiers_ & KMOD_CTRL) != 0;
    io.KeyShift = (modifiers_ & KMOD_SHIFT) != 0;
    io.KeyAlt = (modifiers_ & KMOD_ALT) != 0;
    io.KeySuper = (modifiers_ & KMOD_GUI) != 0;
    ImGui::NewFrame();
}

void ImGuiLayer::endFrame() {
    ImGui::EndFrame();
}

void ImGuiLayer::render() {
    ImGui::Render();
    // The guard lives until the function returns, so it spans the whole drawing call.
    SceneStateGuard guard;
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
}

bool ImGuiLayer::wantsKeyboard() const {
    return ImGui::GetIO().WantCaptureKeyboard;
}

bool ImGuiLayer::wantsMouse() const {
    return ImGui::GetIO().WantCaptureMouse;
}

// Pointer motion is left out: only the latest position matters, so several moves can share one
// frame.
bool ImGuiLayer::IsClickOrKey(const SDL_Event& event) {
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
        return true;
    default:
        return false;
    }
}
