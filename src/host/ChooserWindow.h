#pragma once
// One run of the open or save panel: the browser, the editable path, the name to save under with the
// side files and the caller's accessory controls, and how the run ended; drawn with Dear ImGui over
// the whole display, one frame at a time, by whoever runs the event loop (FileChooser).
#include "engine/Platform.h"
#include "host/FileBrowser.h"

#include <SDL_keycode.h>

#include <optional>
#include <string>
#include <vector>

class ChooserWindow {
  public:
    // An open panel.
    ChooserWindow(const std::string& directory, const std::vector<std::string>& types);
    // A save panel with the name field starting as name.
    ChooserWindow(const std::string& directory, const std::vector<std::string>& types, std::string name,
                  SideFiles sideFiles, SaveAccessory accessory);

    // The window's frame, between ImGui's NewFrame and Render.
    void draw();
    // A key pressed while the window is up; Escape cancels.
    void press(SDL_Keycode key);
    // An event of its own begins: a Return a text field took in the frame before is not the list's.
    void beginEvent() { fieldTookReturn_ = false; }
    // Whether the key just pressed went to a text field instead.
    bool fieldTookReturn() const { return fieldTookReturn_; }
    void cancel() { done_ = true; }
    bool done() const { return done_; }
    // The chosen path, or nothing when cancelled.
    const std::optional<std::string>& result() const { return result_; }

  private:
    bool saving() const { return saveName_.has_value(); }
    void syncPath();
    void finish(std::optional<std::string> chosen);
    std::vector<std::string> filesFor(const std::string& path) const;
    void save();
    void activateSelection();
    void pressWhileAsked(SDL_Keycode key);
    void drawEntries();
    void drawSideFiles() const;
    void drawNameField();
    void drawAccessory();
    void drawReplaceQuestion();
    void drawButtons();

    std::vector<std::string> types_;
    FileBrowser browser_;
    std::string pathText_;
    std::string shownLocation_;
    bool pathFieldActive_ = false;
    bool fieldTookReturn_ = false;
    bool scrollToSelection_ = false;
    bool done_ = false;
    std::optional<std::string> result_;
    std::optional<std::string> saveName_;
    bool nameFieldActive_ = false;
    bool focusName_ = true;
    std::optional<std::string> replacing_; // the path to save under, while the user is asked
    std::vector<std::string> existing_;    // the names of its files that exist
    SideFiles sideFiles_;
    SaveAccessory accessory_;
    bool accessoryActive_ = false; // one of its controls has the keys
    float footerHeight_ = 0.0f;    // below the entries, as the last frame laid it out
};
