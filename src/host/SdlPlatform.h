#pragma once
// The platform seam on SDL: message boxes for alerts, stderr for the log, the ImGui file chooser
// for the open panel.
#include "engine/Platform.h"

#include <SDL.h>

class FileChooser;

class SdlPlatform : public Platform {
  public:
    // unattended: alerts only go to stderr and never wait for the user.
    SdlPlatform(std::filesystem::path resourceDirectory, std::string homeDirectory, bool unattended)
        : resourceDirectory_(std::move(resourceDirectory)), homeDirectory_(std::move(homeDirectory)),
          unattended_(unattended) {}

    void runAlert(const std::string& title, const std::string& message, const std::string& button) override;
    void runCriticalAlert(const std::string& title, const std::string& message,
                          const std::string& button) override;
    void log(const std::string& line) override;
    std::optional<std::string> runOpenPanel(const std::string& directory,
                                            const std::vector<std::string>& types) override;
    std::optional<std::string> runSavePanel(const std::string& directory, const std::string& name,
                                            const std::vector<std::string>& types,
                                            const SideFiles& sideFiles = {},
                                            const SaveAccessory& accessory = {}) override;
    std::filesystem::path resourceDirectory() const override { return resourceDirectory_; }
    std::string homeDirectory() const override { return homeDirectory_; }

    // From now on alerts are modal to window and the open panel runs in it.
    void attachWindow(SDL_Window* window, FileChooser* chooser) {
        window_ = window;
        chooser_ = chooser;
    }

  private:
    // Returns false when no message box could be shown.
    bool showMessageBox(Uint32 kind, const std::string& title, const std::string& message,
                        const std::string& button) const;

    std::filesystem::path resourceDirectory_;
    std::string homeDirectory_;
    bool unattended_;
    SDL_Window* window_ = nullptr;
    FileChooser* chooser_ = nullptr;
};
