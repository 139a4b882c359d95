/*
 * Runs a small modal window with its own event loop, GL context and ImGui context. The constructor
 * remembers the contexts that were current and the destructor puts them back, so an alert can
 * interrupt a caller that is drawing. A failed step in the constructor leaves the later handles
 * null, and valid must be checked before run, which uses them all. While run loops, events for
 * other windows collect in deferred_, and the destructor queues them again.
 */
#include "host/AlertWindow.h"

#include "engine/GLResources.h"

#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>

namespace {

constexpr int kWidth = 460;
constexpr int kInitialHeight = 140;
constexpr Uint32 kIdleWakeMilliseconds = 100;
// Kept clear of the screen's edges, so the button stays on screen however long the message.
constexpr int kScreenMargin = 48;
constexpr int kSmallestMessageHeight = 60;
constexpr float kFallbackHeight = 600.0f;

// ImGui's font has no tab glyph.
std::string ExpandTabs(const std::string& text) {
    // Each tab becomes four spaces wherever it stands, with no alignment to columns: "a\tb" grows
    // from 3 characters to 6.
    std::string expanded;
    for (char c : text) {
        expanded += c == '\t' ? std::string("    ") : std::string(1, c);
    }
    return expanded;
}

// Events without a window listed here give 0, which is no SDL window's ID, so they count as
// foreign and are deferred. SDL_QUIT is one of them.
Uint32 EventWindowID(const SDL_Event& event) {
    switch (event.type) {
    case SDL_WINDOWEVENT:
        return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return event.key.windowID;
    case SDL_TEXTINPUT:
        return event.text.windowID;
    case SDL_MOUSEMOTION:
        return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return event.button.windowID;
    case SDL_MOUSEWHEEL:
        return event.wheel.windowID;
    default:
        return 0;
    }
}

} // namespace

AlertWindow::AlertWindow(const std::string& title, SDL_Window* parent)
    : previousImGui_(ImGui::GetCurrentContext()), previousWindow_(SDL_GL_GetCurrentWindow()),
      previousContext_(SDL_GL_GetCurrentContext()) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return;
    }
    // Attributes set earlier for another window would otherwise shape this context too.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                               kInitialHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
        return;
    }
    if (parent != nullptr) {
        SDL_SetWindowModalFor(window_, parent);
    }
    context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr) {
        return;
    }
    imgui_ = ImGui::CreateContext();
    // CreateContext leaves an already current context in place, so the switch has to be explicit
    // before the style and the backends are set up.
    ImGui::SetCurrentContext(imgui_);
    // Without a file name ImGui saves no window settings to disk.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(window_, context_);
    ImGui_ImplOpenGL2_Init();
}

AlertWindow::~AlertWindow() {
    if (imgui_ != nullptr) {
        // The renderer frees its GL objects here, so this must run before the GL context is
        // deleted, and with the alert's ImGui context still in existence.
        ImGui_ImplOpenGL2_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(imgui_);
    }
    ImGui::SetCurrentContext(previousImGui_);
    if (context_ != nullptr) {
        SDL_GL_DeleteContext(context_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    if (previousContext_ != nullptr) {
        SDL_GL_MakeCurrent(previousWindow_, previousContext_);
    }
    for (SDL_Event& event : deferred_) {
        SDL_PushEvent(&event);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void AlertWindow::run(const std::string& message, const std::string& button) {
    const std::string text = ExpandTabs(message);
    // The first frame measures the text; the window then fits it and appears.
    drawFrame(text, button);
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    bool dismissed = false;
    while (!dismissed) {
        SDL_Event event;
        bool hasEvent = SDL_WaitEventTimeout(&event, kIdleWakeMilliseconds) != 0;
        // After waiting for the first event, the loop drains the queue without waiting. A timeout
        // brings no event but still leads to a new frame.
        for (; hasEvent && !dismissed; hasEvent = SDL_PollEvent(&event) != 0) {
            if (isOwnEvent(event)) {
                ImGui_ImplSDL2_ProcessEvent(&event);
                dismissed = dismisses(event);
            } else {
                deferred_.push_back(event);
                dismissed = event.type == SDL_QUIT; // and the quit goes on to the main loop
            }
        }
        // drawFrame stands first so that it runs even when an event has already dismissed the
        // alert; the other order would skip it.
        dismissed = drawFrame(text, button) || dismissed;
    }
}

float AlertWindow::largestHeight() const {
    SDL_Rect usable{0, 0, 0, 0};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.h <= 0) {
        return kFallbackHeight;
    }
    // The margin is taken off at top and bottom: 1080 usable pixels leave 984.
    return static_cast<float>(usable.h - 2 * kScreenMargin);
}

bool AlertWindow::isOwnEvent(const SDL_Event& event) const {
    return EventWindowID(event) == SDL_GetWindowID(window_);
}

bool AlertWindow::dismisses(const SDL_Event& event) {
    if (event.type == SDL_WINDOWEVENT) {
        return event.window.event == SDL_WINDOWEVENT_CLOSE;
    }
    if (event.type != SDL_KEYDOWN) {
        return false;
    }
    const SDL_Keycode key = event.key.keysym.sym;
    return key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_ESCAPE;
}

bool AlertWindow::drawFrame(const std::string& message, const std::string& button) {
    SDL_GL_MakeCurrent(window_, context_);
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##alert", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    const ImGuiStyle& style = ImGui::GetStyle();
    // Room for the scrollbar is kept even when none shows, so the measured wrapping also holds
    // once the message scrolls.
    const float wrapWidth = ImGui::GetContentRegionAvail().x - style.ScrollbarSize;
    const float textHeight = ImGui::CalcTextSize(message.c_str(), nullptr, false, wrapWidth).y;
    const float buttonRow =
        ImGui::GetFrameHeightWithSpacing() + style.ItemSpacing.y + 2 * style.WindowPadding.y;
    // The minimum raises the limit, not the message. With 984 available and a button row of 50,
    // the limit is 934: a text of 1200 gets 934, one of 20 keeps 20. Where only 100 is available,
    // the limit is 60 instead of 50.
    const float messageHeight = std::min(
        textHeight, std::max(static_cast<float>(kSmallestMessageHeight), largestHeight() - buttonRow));
    // A longer message scrolls inside the alert.
    ImGui::BeginChild("##message", ImVec2(0, messageHeight));
    ImGui::PushTextWrapPos(wrapWidth);
    ImGui::TextUnformatted(message.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndChild();
    ImGui::Spacing();
    const float buttonWidth =
        std::max(80.0f, ImGui::CalcTextSize(button.c_str()).x + 2 * style.FramePadding.x);
    ImGui::SetCursorPosX(ImGui::GetWindowContentRegionMax().x - buttonWidth);
    const bool pressed = ImGui::Button(button.c_str(), ImVec2(buttonWidth, 0));
    // The cursor now stands below the button, so adding the bottom padding gives the height the
    // whole window needs.
    const int contentHeight = static_cast<int>(ImGui::GetCursorPosY() + style.WindowPadding.y);
    ImGui::End();
    ImGui::Render();
    ClearViewport(static_cast<int>(io.DisplaySize.x), static_cast<int>(io.DisplaySize.y), 0.1f);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(window_);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    // The new size shows from the next frame on, which is why run draws one frame while the window
    // is still hidden.
    if (height != contentHeight) {
        SDL_SetWindowSize(window_, kWidth, contentHeight);
    }
    return pressed;
}
