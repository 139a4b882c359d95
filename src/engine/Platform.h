#pragma once
// The seam between Prismo and the host it runs in. Engine and application code reach every
// platform service through this interface; the SDL host and the test host implement it.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The files an export writes beside the one chosen (the erosion's masks beside a height map), for
// the chosen path.
using SideFiles = std::function<std::vector<std::string>(const std::string& path)>;
// Extra controls of a save panel, below its name field: called every frame the panel draws, it draws
// them with the host's toolkit (ImGui on the SDL host) and may change the offered types; the first
// of them becomes the name's extension when the name ends in none of them.
using SaveAccessory = std::function<void(std::vector<std::string>& types)>;

class Platform {
  public:
    virtual ~Platform() = default;

    // Modal alert with a single button; returns when the user dismissed it.
    virtual void runAlert(const std::string& title, const std::string& message,
                          const std::string& button) = 0;
    // Modal alert for an error the program cannot go on from.
    virtual void runCriticalAlert(const std::string& title, const std::string& message,
                                  const std::string& button) = 0;
    // One line of the diagnostic log.
    virtual void log(const std::string& line) = 0;
    // Modal file chooser opened in directory, offering files with one of the extensions in types
    // (lower case, without the dot). The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> runOpenPanel(const std::string& directory,
                                                    const std::vector<std::string>& types) = 0;
    // Modal save panel opened in directory with name filled in, offering the extensions in types; it
    // names the side files (when given), shows the accessory's controls (when given), and the user
    // confirmed replacing every existing one of the side files and of the chosen file. The path to
    // write, or nothing when cancelled.
    virtual std::optional<std::string> runSavePanel(const std::string& directory, const std::string& name,
                                                    const std::vector<std::string>& types,
                                                    const SideFiles& sideFiles = {},
                                                    const SaveAccessory& accessory = {}) = 0;
    // Folder holding the application's resources.
    virtual std::filesystem::path resourceDirectory() const = 0;
    // The user's home folder, where file choosers open.
    virtual std::string homeDirectory() const = 0;
};

// The host installs its platform before anything else runs.
void SetPlatform(Platform* platform);
Platform& CurrentPlatform();

// printf-style line to the diagnostic log.
void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
