#include "host/ChooserWindow.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr float kButtonWidth = 90.0f;

// The name with the first of types as its extension, unless it ends in one of them already.
std::string WithOfferedExtension(const std::string& name, const std::vector<std::string>& types) {
    std::string extension = fs::path(name).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool offered = std::any_of(types.begin(), types.end(),
                                     [&](const std::string& type) { return extension == "." + type; });
    if (name.empty() || types.empty() || offered) {
        return name;
    }
    return fs::path(name).replace_extension(types.front()).string();
}

} // namespace

ChooserWindow::ChooserWindow(const std::string& directory, const std::vector<std::string>& types)
    : types_(types), browser_(directory, types), pathText_(browser_.location()), shownLocation_(pathText_) {}

ChooserWindow::ChooserWindow(const std::string& directory, const std::vector<std::string>& types,
                             std::string name, SideFiles sideFiles, SaveAccessory accessory)
    : ChooserWindow(directory, types) {
    saveName_ = std::move(name);
    sideFiles_ = std::move(sideFiles);
    accessory_ = std::move(accessory);
}

// The browser moved on: show its new place unless the user is editing the path.
void ChooserWindow::syncPath() {
    if (browser_.location() != shownLocation_ && !pathFieldActive_) {
        pathText_ = shownLocation_ = browser_.location();
    }
}

void ChooserWindow::finish(std::optional<std::string> chosen) {
    if (chosen) {
        result_ = std::move(chosen);
        done_ = true;
    }
    syncPath();
}

// The chosen file and the side files written with it.
std::vector<std::string> ChooserWindow::filesFor(const std::string& path) const {
    std::vector<std::string> files{path};
    if (sideFiles_) {
        for (const std::string& side : sideFiles_(path)) {
            files.push_back(side);
        }
    }
    return files;
}

// Saves under the typed name, asking first when the file or a side file exists.
void ChooserWindow::save() {
    std::optional<std::string> path = browser_.savePath(*saveName_);
    if (!path) {
        return;
    }
    existing_.clear();
    for (const std::string& file : filesFor(*path)) {
        std::error_code error;
        if (fs::exists(file, error)) {
            existing_.push_back(fs::path(file).filename().string());
        }
    }
    if (existing_.empty()) {
        finish(path);
    } else {
        replacing_ = path;
    }
}

void ChooserWindow::pressWhileAsked(SDL_Keycode key) {
    if (key == SDLK_ESCAPE) {
        replacing_.reset();
    } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        finish(std::exchange(replacing_, std::nullopt));
    }
}

// Return on the selection: folders are entered; when saving, a file is saved over.
void ChooserWindow::activateSelection() {
    const std::optional<size_t> selection = browser_.selection();
    if (saving() && !(selection && browser_.entries()[*selection].isFolder)) {
        save();
    } else {
        finish(browser_.activateSelection());
    }
}

void ChooserWindow::press(SDL_Keycode key) {
    if (replacing_) {
        pressWhileAsked(key);
        return;
    }
    if (key == SDLK_ESCAPE) {
        cancel();
        return;
    }
    if (pathFieldActive_ || nameFieldActive_ || accessoryActive_) {
        return; // the text field (or the accessory's control) has the keys
    }
    switch (key) {
    case SDLK_UP:
    case SDLK_DOWN:
        browser_.moveSelection(key == SDLK_UP ? -1 : 1);
        scrollToSelection_ = true;
        syncPath();
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        activateSelection();
        break;
    case SDLK_BACKSPACE:
        browser_.goUp();
        scrollToSelection_ = true;
        syncPath();
        break;
    default:
        break;
    }
}

void ChooserWindow::drawEntries() {
    std::optional<size_t> activated;
    const auto& entries = browser_.entries();
    for (size_t index = 0; index < entries.size(); ++index) {
        const BrowserEntry& entry = entries[index];
        const std::string label =
            (entry.isFolder ? entry.name + "/" : entry.name) + "##" + std::to_string(index);
        const bool selected = browser_.selection() == index;
        if (ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick)) {
            browser_.select(index);
            if (saving() && !entry.isFolder) {
                saveName_ = entry.name;
            }
            if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
                activated = index;
            }
        }
        if (selected && scrollToSelection_) {
            ImGui::SetScrollHereY();
            scrollToSelection_ = false;
        }
    }
    if (activated) { // after the loop: entering a folder replaces the entries
        if (saving() && !entries[*activated].isFolder) {
            save();
        } else {
            finish(browser_.activate(*activated));
        }
    } else {
        syncPath();
    }
}

// "also writes terrain-flow.png, terrain-deposition.png" under the name, as the name is typed, a line
// broken between two names where the window ends.
void ChooserWindow::drawSideFiles() const {
    if (!sideFiles_ || saveName_->empty()) {
        return;
    }
    const std::vector<std::string> sides = sideFiles_((fs::path(browser_.location()) / *saveName_).string());
    for (size_t i = 0; i < sides.size(); ++i) {
        const std::string piece = (i == 0 ? "also writes " : "") + fs::path(sides[i]).filename().string() +
                                  (i + 1 < sides.size() ? "," : "");
        if (i > 0) {
            ImGui::SameLine();
            if (ImGui::GetContentRegionAvail().x < ImGui::CalcTextSize(piece.c_str()).x) {
                ImGui::NewLine();
            }
        }
        ImGui::TextUnformatted(piece.c_str());
    }
}

void ChooserWindow::drawNameField() {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Name");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1.0f);
    if (std::exchange(focusName_, false)) {
        ImGui::SetKeyboardFocusHere();
    }
    if (ImGui::InputText("##name", &*saveName_, ImGuiInputTextFlags_EnterReturnsTrue)) {
        nameFieldActive_ = false;
        fieldTookReturn_ = true;
        save();
    }
    nameFieldActive_ = ImGui::IsItemActive();
}

// The caller's controls; a choice there may offer other types, which the name then takes on.
void ChooserWindow::drawAccessory() {
    if (!accessory_) {
        return;
    }
    ImGui::Separator();
    std::vector<std::string> types = types_;
    // Active before it draws too: a Return that ends the edit of its field this frame is still its own.
    const bool hadKeys = ImGui::IsAnyItemActive();
    ImGui::PushID("accessory");
    accessory_(types);
    accessoryActive_ = hadKeys || ImGui::IsAnyItemActive();
    ImGui::PopID();
    ImGui::Separator();
    if (types != types_) {
        types_ = std::move(types);
        browser_.offer(types_);
        *saveName_ = WithOfferedExtension(*saveName_, types_);
        syncPath();
    }
}

void ChooserWindow::drawReplaceQuestion() {
    if (replacing_ && !ImGui::IsPopupOpen("Replace file")) {
        ImGui::OpenPopup("Replace file");
    }
    if (!ImGui::BeginPopupModal("Replace file", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        return;
    }
    if (!replacing_) {
        ImGui::CloseCurrentPopup();
    } else {
        if (existing_.size() == 1 && existing_[0] == fs::path(*replacing_).filename()) {
            ImGui::Text("%s already exists.", replacing_->c_str());
            ImGui::TextUnformatted("Replace it?");
        } else {
            ImGui::TextUnformatted("These files already exist:");
            for (const std::string& name : existing_) {
                ImGui::BulletText("%s", name.c_str());
            }
            ImGui::TextUnformatted("Replace them?");
        }
        if (ImGui::Button("Replace", ImVec2(kButtonWidth, 0))) {
            finish(std::exchange(replacing_, std::nullopt));
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel", ImVec2(kButtonWidth, 0))) {
            replacing_.reset();
        }
    }
    ImGui::EndPopup();
}

void ChooserWindow::drawButtons() {
    ImGui::SetCursorPosX(ImGui::GetWindowContentRegionMax().x - 2 * kButtonWidth -
                         ImGui::GetStyle().ItemSpacing.x);
    if (ImGui::Button("Cancel", ImVec2(kButtonWidth, 0))) {
        cancel();
    }
    ImGui::SameLine();
    if (saving()) {
        if (ImGui::Button("Save", ImVec2(kButtonWidth, 0))) {
            save();
        }
    } else if (ImGui::Button("Open", ImVec2(kButtonWidth, 0))) {
        finish(browser_.selection() ? browser_.activateSelection() : browser_.openPath(pathText_));
    }
}

void ChooserWindow::draw() {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImVec4 background = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
    background.w = 1.0f; // the chooser hides the scene behind it
    ImGui::PushStyleColor(ImGuiCol_WindowBg, background);
    ImGui::Begin("Open", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    ImGui::TextUnformatted(saving() ? "Save as" : "Open a picture");
    ImGui::SetNextItemWidth(-1.0f);
    if (ImGui::InputText("##path", &pathText_, ImGuiInputTextFlags_EnterReturnsTrue)) {
        // A folder typed here is opened; only a file's path chooses it, also when saving.
        pathFieldActive_ = false;
        fieldTookReturn_ = true;
        finish(browser_.openPath(pathText_));
    }
    pathFieldActive_ = ImGui::IsItemActive();
    if (!browser_.message().empty()) {
        ImGui::TextColored(ImVec4(1.0f, 0.45f, 0.4f, 1.0f), "%s", browser_.message().c_str());
    }
    // The list takes what the rows below it leave, as they were laid out in the frame before (the
    // side files and the accessory vary); the first frame counts the name and the buttons.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float footer =
        footerHeight_ > 0.0f
            ? footerHeight_
            : ImGui::GetFrameHeightWithSpacing() * (saving() ? 2.0f : 1.0f) + style.ItemSpacing.y;
    ImGui::BeginChild("entries", ImVec2(0, -footer), true);
    drawEntries();
    ImGui::EndChild();
    const float footerTop = ImGui::GetCursorPosY();
    if (saving()) {
        drawNameField();
        drawSideFiles();
        drawAccessory();
    }
    drawButtons();
    footerHeight_ = ImGui::GetCursorPosY() - footerTop + style.ItemSpacing.y;
    drawReplaceQuestion();
    ImGui::End();
    ImGui::PopStyleColor();
}
