/*
 * Puts alerts, log lines and file choosers in front of the user, with a fallback where a window
 * cannot be shown. Both alert calls go through showMessageBox, whose result tells whether a box
 * appeared; the file panels hand over to the chooser that attachWindow supplied. Until
 * attachWindow is called both pointers are null, so alerts have no parent window and the file
 * panels log a warning and return nothing.
 */
#include "host/SdlPlatform.h"

#include "host/AlertWindow.h"
#include "host/FileChooser.h"

#include <cstdio>

void SdlPlatform::runAlert(const std::string& title, const std::string& message, const std::string& button) {
    if (!showMessageBox(SDL_MESSAGEBOX_INFORMATION, title, message, button)) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str()); // the user still learns of it
    }
}

void SdlPlatform::runCriticalAlert(const std::string& title, const std::string& message,
                                   const std::string& button) {
    // Without a message box there is nothing more to do: the message is on stderr already.
    showMessageBox(SDL_MESSAGEBOX_ERROR, title, message, button);
}

void SdlPlatform::log(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

std::optional<std::string> SdlPlatform::runOpenPanel(const std::string& directory,
                                                     const std::vector<std::string>& types) {
    if (chooser_ == nullptr) {
        log("Warning: no window to show the file chooser in");
        return std::nullopt;
    }
    return chooser_->run(directory, types);
}

std::optional<std::string> SdlPlatform::runSavePanel(const std::string& directory, const std::string& name,
                                                     const std::vector<std::string>& types,
                                                     const SideFiles& sideFiles,
                                                     const SaveAccessory& accessory) {
    if (chooser_ == nullptr) {
        log("Warning: no window to show the file chooser in");
        return std::nullopt;
    }
    return chooser_->runSave(directory, name, types, sideFiles, accessory);
}

bool SdlPlatform::showMessageBox(Uint32 kind, const std::string& title, const std::string& message,
                                 const std::string& button) const {
    // An unattended run never waits: its alerts only go to stderr.
    if (unattended_) {
        return false;
    }
    // The single button carries both the Return and the Escape flag, so either key dismisses the
    // box.
    const SDL_MessageBoxButtonData buttonData{
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, button.c_str()};
    const SDL_MessageBoxData box{kind, window_, title.c_str(), message.c_str(), 1, &buttonData, nullptr};
    int pressed = 0;
    // SDL returns 0 when it could show the box. Any other result leads to AlertWindow, and only if
    // that is not valid either does the caller get false.
    if (SDL_ShowMessageBox(&box, &pressed) == 0) {
        return true;
    }
    AlertWindow alert(title, window_);
    if (!alert.valid()) {
        return false;
    }
    alert.run(message, button);
    return true;
}
