#include "host/FileChooser.h"

#include "host/FileBrowser.h"
#include "host/ImGuiLayer.h"
#include "host/SdlSurface.h"

#include <imgui.h>
#include <imgui_stdlib.h>

namespace {

constexpr Uint32 kIdleWakeMilliseconds = 100; // keeps the caret blinking without input

// One modal run: the browser, the editable path and how the run ended.
struct ChooserSession {
    ChooserSession(const std::string& directory, const std::vector<std::string>& types)
        : browser(directory, types), pathText(browser.location()), shownLocation(pathText) {}

    // The browser moved on: show its new place unless the user is editing the path.
    void syncPath() {
        if (browser.location() != shownLocation && !pathFieldActive) {
            pathText = shownLocation = browser.location();
        }
    }
    void finish(std::optional<std::string> chosen) {
        if (chosen) {
            result = std::move(chosen);
            done = true;
        }
        syncPath();
    }
    void cancel() { done = true; }

    FileBrowser browser;
    std::string pathText;
    std::string shownLocation;
    bool pathFieldActive = false;
    bool scrollToSelection = false;
    bool done = false;
    bool quitRequested = false;
    std::optional<std::string> result;
};

void HandleKey(ChooserSession& session, SDL_Keycode key) {
    if (key == SDLK_ESCAPE) {
        session.cancel();
        return;
    }
    if (session.pathFieldActive) {
        return; // the path field has the keys
    }
    switch (key) {
    case SDLK_UP:
    case SDLK_DOWN:
        session.browser.moveSelection(key == SDLK_UP ? -1 : 1);
        session.scrollToSelection = true;
        session.syncPath();
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        session.finish(session.browser.activateSelection());
        break;
    case SDLK_BACKSPACE:
        session.browser.goUp();
        session.scrollToSelection = true;
        session.syncPath();
        break;
    default:
        break;
    }
}

void DrawEntries(ChooserSession& session) {
    std::optional<size_t> activated;
    const auto& entries = session.browser.entries();
    for (size_t index = 0; index < entries.size(); ++index) {
        const BrowserEntry& entry = entries[index];
        const std::string label =
            (entry.isFolder ? entry.name + "/" : entry.name) + "##" + std::to_string(index);
        const bool selected = session.browser.selection() == index;
        if (ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick)) {
            session.browser.select(index);
            if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
                activated = index;
            }
        }
        if (selected && session.scrollToSelection) {
            ImGui::SetScrollHereY();
            session.scrollToSelection = false;
        }
    }
    if (activated) { // after the loop: entering a folder replaces the entries
        session.finish(session.browser.activate(*activated));
    } else {
        session.syncPath();
    }
}

void DrawChooser(ChooserSession& session) {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImVec4 background = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
    background.w = 1.0f; // the chooser hides the scene behind it
    ImGui::PushStyleColor(ImGuiCol_WindowBg, background);
    ImGui::Begin("Open", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    ImGui::TextUnformatted("Open a picture");
    ImGui::SetNextItemWidth(-1.0f);
    if (ImGui::InputText("##path", &session.pathText, ImGuiInputTextFlags_EnterReturnsTrue)) {
        session.pathFieldActive = false;
        session.finish(session.browser.openPath(session.pathText));
    }
    session.pathFieldActive = ImGui::IsItemActive();
    if (!session.browser.message().empty()) {
        ImGui::TextColored(ImVec4(1.0f, 0.45f, 0.4f, 1.0f), "%s", session.browser.message().c_str());
    }
    const float footer = ImGui::GetFrameHeightWithSpacing() + ImGui::GetStyle().ItemSpacing.y;
    ImGui::BeginChild("entries", ImVec2(0, -footer), true);
    DrawEntries(session);
    ImGui::EndChild();
    const float buttonWidth = 90.0f;
    ImGui::SetCursorPosX(ImGui::GetWindowContentRegionMax().x - 2 * buttonWidth -
                         ImGui::GetStyle().ItemSpacing.x);
    if (ImGui::Button("Cancel", ImVec2(buttonWidth, 0))) {
        session.cancel();
    }
    ImGui::SameLine();
    if (ImGui::Button("Open", ImVec2(buttonWidth, 0))) {
        session.finish(session.browser.selection() ? session.browser.activateSelection()
                                                   : session.browser.openPath(session.pathText));
    }
    ImGui::End();
    ImGui::PopStyleColor();
}

} // namespace

std::optional<std::string> FileChooser::run(const std::string& directory,
                                            const std::vector<std::string>& types) {
    ChooserSession session(directory, types);
    while (!session.done) {
        SDL_Event event;
        bool hasEvent = SDL_WaitEventTimeout(&event, kIdleWakeMilliseconds) != 0;
        for (; hasEvent && !session.done; hasEvent = SDL_PollEvent(&event) != 0) {
            if (surface_.takeTimerTick(event)) {
                continue; // no scene frames while the chooser is up
            }
            imgui_.processEvent(event);
            if (event.type == SDL_QUIT) {
                session.quitRequested = true;
                session.cancel();
            } else if (event.type == SDL_KEYDOWN) {
                HandleKey(session, event.key.keysym.sym);
            }
        }
        imgui_.newFrame();
        DrawChooser(session);
        imgui_.render();
        SDL_GL_SwapWindow(surface_.window());
    }
    if (session.quitRequested) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    // The chooser covered the view: the scene draws itself again.
    surface_.setNeedsDisplay();
    return session.result;
}
