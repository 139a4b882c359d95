#include "host/FileChooser.h"

#include "host/FileBrowser.h"
#include "host/ImGuiLayer.h"
#include "host/SdlSurface.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <filesystem>
#include <utility>

namespace {

constexpr Uint32 kIdleWakeMilliseconds = 100; // keeps the caret blinking without input

namespace fs = std::filesystem;

// One modal run: the browser, the editable path and how the run ended. Saving adds the name field
// and the question whether to replace an existing file.
struct ChooserSession {
    ChooserSession(const std::string& directory, const std::vector<std::string>& types,
                   std::optional<std::string> name = std::nullopt)
        : browser(directory, types), pathText(browser.location()), shownLocation(pathText),
          saveName(std::move(name)) {}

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
    bool saving() const { return saveName.has_value(); }
    // The chosen file and the side files written with it.
    std::vector<std::string> filesFor(const std::string& path) const {
        std::vector<std::string> files{path};
        if (sideFiles) {
            for (const std::string& side : sideFiles(path)) {
                files.push_back(side);
            }
        }
        return files;
    }
    // Saves under the typed name, asking first when the file or a side file exists.
    void save() {
        std::optional<std::string> path = browser.savePath(*saveName);
        if (!path) {
            return;
        }
        existing.clear();
        for (const std::string& file : filesFor(*path)) {
            std::error_code error;
            if (fs::exists(file, error)) {
                existing.push_back(fs::path(file).filename().string());
            }
        }
        if (existing.empty()) {
            finish(path);
        } else {
            replacing = path;
        }
    }

    FileBrowser browser;
    std::string pathText;
    std::string shownLocation;
    bool pathFieldActive = false;
    // A Return a text field acted on this frame (and left it): the key is not the list's as well.
    bool fieldTookReturn = false;
    bool scrollToSelection = false;
    bool done = false;
    bool quitRequested = false;
    std::optional<std::string> result;
    std::optional<std::string> saveName;
    bool nameFieldActive = false;
    bool focusName = true;
    std::optional<std::string> replacing; // the path to save under, while the user is asked
    std::vector<std::string> existing;    // the names of its files that exist
    SideFiles sideFiles;
};

void HandleReplaceKey(ChooserSession& session, SDL_Keycode key) {
    if (key == SDLK_ESCAPE) {
        session.replacing.reset();
    } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        session.finish(std::exchange(session.replacing, std::nullopt));
    }
}

// Return on the selection: folders are entered; when saving, a file is saved over.
void ActivateSelection(ChooserSession& session) {
    const std::optional<size_t> selection = session.browser.selection();
    if (session.saving() && !(selection && session.browser.entries()[*selection].isFolder)) {
        session.save();
    } else {
        session.finish(session.browser.activateSelection());
    }
}

void HandleKey(ChooserSession& session, SDL_Keycode key) {
    if (session.replacing) {
        HandleReplaceKey(session, key);
        return;
    }
    if (key == SDLK_ESCAPE) {
        session.cancel();
        return;
    }
    if (session.pathFieldActive || session.nameFieldActive) {
        return; // the text field has the keys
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
        ActivateSelection(session);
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
            if (session.saving() && !entry.isFolder) {
                session.saveName = entry.name;
            }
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
        if (session.saving() && !entries[*activated].isFolder) {
            session.save();
        } else {
            session.finish(session.browser.activate(*activated));
        }
    } else {
        session.syncPath();
    }
}

// "also writes terrain-flow.png, terrain-deposition.png" under the name, as the name is typed.
void DrawSideFiles(const ChooserSession& session) {
    if (!session.sideFiles || session.saveName->empty()) {
        return;
    }
    std::string names;
    for (const std::string& side :
         session.sideFiles((fs::path(session.browser.location()) / *session.saveName).string())) {
        names += (names.empty() ? "also writes " : ", ") + fs::path(side).filename().string();
    }
    if (!names.empty()) {
        ImGui::TextUnformatted(names.c_str());
    }
}

void DrawNameField(ChooserSession& session) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Name");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1.0f);
    if (std::exchange(session.focusName, false)) {
        ImGui::SetKeyboardFocusHere();
    }
    if (ImGui::InputText("##name", &*session.saveName, ImGuiInputTextFlags_EnterReturnsTrue)) {
        session.nameFieldActive = false;
        session.fieldTookReturn = true;
        session.save();
    }
    session.nameFieldActive = ImGui::IsItemActive();
    DrawSideFiles(session);
}

void DrawReplaceQuestion(ChooserSession& session) {
    if (session.replacing && !ImGui::IsPopupOpen("Replace file")) {
        ImGui::OpenPopup("Replace file");
    }
    if (!ImGui::BeginPopupModal("Replace file", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        return;
    }
    if (!session.replacing) {
        ImGui::CloseCurrentPopup();
    } else {
        if (session.existing.size() == 1 && session.existing[0] == fs::path(*session.replacing).filename()) {
            ImGui::Text("%s already exists.", session.replacing->c_str());
            ImGui::TextUnformatted("Replace it?");
        } else {
            ImGui::TextUnformatted("These files already exist:");
            for (const std::string& name : session.existing) {
                ImGui::BulletText("%s", name.c_str());
            }
            ImGui::TextUnformatted("Replace them?");
        }
        if (ImGui::Button("Replace", ImVec2(90.0f, 0))) {
            session.finish(std::exchange(session.replacing, std::nullopt));
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel", ImVec2(90.0f, 0))) {
            session.replacing.reset();
        }
    }
    ImGui::EndPopup();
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
    ImGui::TextUnformatted(session.saving() ? "Save as" : "Open a picture");
    ImGui::SetNextItemWidth(-1.0f);
    if (ImGui::InputText("##path", &session.pathText, ImGuiInputTextFlags_EnterReturnsTrue)) {
        // A folder typed here is opened; only a file's path chooses it, also when saving.
        session.pathFieldActive = false;
        session.fieldTookReturn = true;
        session.finish(session.browser.openPath(session.pathText));
    }
    session.pathFieldActive = ImGui::IsItemActive();
    if (!session.browser.message().empty()) {
        ImGui::TextColored(ImVec4(1.0f, 0.45f, 0.4f, 1.0f), "%s", session.browser.message().c_str());
    }
    const float footer = ImGui::GetFrameHeightWithSpacing() * (session.saving() ? 2.0f : 1.0f) +
                         ImGui::GetStyle().ItemSpacing.y;
    ImGui::BeginChild("entries", ImVec2(0, -footer), true);
    DrawEntries(session);
    ImGui::EndChild();
    if (session.saving()) {
        DrawNameField(session);
    }
    const float buttonWidth = 90.0f;
    ImGui::SetCursorPosX(ImGui::GetWindowContentRegionMax().x - 2 * buttonWidth -
                         ImGui::GetStyle().ItemSpacing.x);
    if (ImGui::Button("Cancel", ImVec2(buttonWidth, 0))) {
        session.cancel();
    }
    ImGui::SameLine();
    if (session.saving()) {
        if (ImGui::Button("Save", ImVec2(buttonWidth, 0))) {
            session.save();
        }
    } else if (ImGui::Button("Open", ImVec2(buttonWidth, 0))) {
        session.finish(session.browser.selection() ? session.browser.activateSelection()
                                                   : session.browser.openPath(session.pathText));
    }
    DrawReplaceQuestion(session);
    ImGui::End();
    ImGui::PopStyleColor();
}

std::optional<std::string> RunSession(ChooserSession& session, SdlSurface& surface, ImGuiLayer& imgui) {
    // Key-ups (keys held when the chooser opened were released here) and whatever came after the
    // chooser closed: the main loop still has to hear them.
    std::vector<SDL_Event> forMainLoop;
    const auto handle = [&](const SDL_Event& event) {
        if (surface.takeTimerTick(event)) {
            return; // no scene frames while the chooser is up
        }
        imgui.processEvent(event);
        // As in the main loop, a click or key gets an ImGui frame of its own (not drawn), so that a
        // Return or a click and its release between two frames still reach the name field or list.
        if (ImGuiLayer::IsClickOrKey(event)) {
            session.fieldTookReturn = false;
            imgui.newFrame();
            DrawChooser(session);
            imgui.endFrame();
        }
        if (event.type == SDL_QUIT) {
            session.quitRequested = true;
            session.cancel();
        } else if (event.type == SDL_KEYDOWN && !session.done && !session.fieldTookReturn) {
            HandleKey(session, event.key.keysym.sym);
        } else if (event.type == SDL_KEYUP) {
            forMainLoop.push_back(event);
        }
    };
    while (!session.done) {
        SDL_Event event;
        bool hasEvent = SDL_WaitEventTimeout(&event, kIdleWakeMilliseconds) != 0;
        // Polled until SDL says the queue is empty, so that its end-of-poll mark goes too.
        for (; hasEvent; hasEvent = SDL_PollEvent(&event) != 0) {
            if (session.done) {
                forMainLoop.push_back(event);
            } else {
                handle(event);
            }
        }
        imgui.newFrame();
        DrawChooser(session);
        imgui.render();
        SDL_GL_SwapWindow(surface.window());
    }
    for (SDL_Event& event : forMainLoop) {
        SDL_PushEvent(&event);
    }
    if (session.quitRequested) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    // The chooser covered the view: the scene draws itself again.
    surface.setNeedsDisplay();
    return session.result;
}

} // namespace

std::optional<std::string> FileChooser::run(const std::string& directory,
                                            const std::vector<std::string>& types) {
    ChooserSession session(directory, types);
    return RunSession(session, surface_, imgui_);
}

std::optional<std::string> FileChooser::runSave(const std::string& directory, const std::string& name,
                                                const std::vector<std::string>& types,
                                                const SideFiles& sideFiles) {
    ChooserSession session(directory, types, name);
    session.sideFiles = sideFiles;
    return RunSession(session, surface_, imgui_);
}
