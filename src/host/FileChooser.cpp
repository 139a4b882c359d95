#include "host/FileChooser.h"

#include "host/ChooserWindow.h"
#include "host/ImGuiLayer.h"
#include "host/SdlSurface.h"

#include <utility>

namespace {

constexpr Uint32 kIdleWakeMilliseconds = 100; // keeps the caret blinking without input

std::optional<std::string> RunSession(ChooserWindow& window, SdlSurface& surface, ImGuiLayer& imgui) {
    // Key-ups (keys held when the chooser opened were released here) and whatever came after the
    // chooser closed: the main loop still has to hear them.
    std::vector<SDL_Event> forMainLoop;
    bool quitRequested = false;
    const auto handle = [&](const SDL_Event& event) {
        if (surface.takeTimerTick(event)) {
            return; // no scene frames while the chooser is up
        }
        imgui.processEvent(event);
        // As in the main loop, a click or key gets an ImGui frame of its own (not drawn), so that a
        // Return or a click and its release between two frames still reach the name field or list.
        if (ImGuiLayer::IsClickOrKey(event)) {
            window.beginEvent();
            imgui.newFrame();
            window.draw();
            imgui.endFrame();
        }
        if (event.type == SDL_QUIT) {
            quitRequested = true;
            window.cancel();
        } else if (event.type == SDL_KEYDOWN && !window.done() && !window.fieldTookReturn()) {
            window.press(event.key.keysym.sym);
        } else if (event.type == SDL_KEYUP) {
            forMainLoop.push_back(event);
        }
    };
    while (!window.done()) {
        SDL_Event event;
        bool hasEvent = SDL_WaitEventTimeout(&event, kIdleWakeMilliseconds) != 0;
        // Polled until SDL says the queue is empty, so that its end-of-poll mark goes too.
        for (; hasEvent; hasEvent = SDL_PollEvent(&event) != 0) {
            if (window.done()) {
                forMainLoop.push_back(event);
            } else {
                handle(event);
            }
        }
        imgui.newFrame();
        window.draw();
        imgui.render();
        SDL_GL_SwapWindow(surface.window());
    }
    for (SDL_Event& event : forMainLoop) {
        SDL_PushEvent(&event);
    }
    if (quitRequested) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    // The chooser covered the view: the scene draws itself again.
    surface.setNeedsDisplay();
    return window.result();
}

} // namespace

std::optional<std::string> FileChooser::run(const std::string& directory,
                                            const std::vector<std::string>& types) {
    ChooserWindow window(directory, types);
    return RunSession(window, surface_, imgui_);
}

std::optional<std::string> FileChooser::runSave(const std::string& directory, const std::string& name,
                                                const std::vector<std::string>& types,
                                                const SideFiles& sideFiles, const SaveAccessory& accessory) {
    ChooserWindow window(directory, types, name, sideFiles, accessory);
    return RunSession(window, surface_, imgui_);
}
