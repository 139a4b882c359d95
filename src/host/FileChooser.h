#pragma once
// The open and save panels: a file browser drawn with Dear ImGui over the whole main window, run
// modally in its own event loop until the user opens (or saves) a file or cancels.
#include "engine/Platform.h"

#include <optional>
#include <string>
#include <vector>

class ImGuiLayer;
class SdlSurface;

class FileChooser {
  public:
    FileChooser(SdlSurface& surface, ImGuiLayer& imgui) : surface_(surface), imgui_(imgui) {}

    // The chosen file's path, or nothing when the user cancelled (closing the window cancels too,
    // and the quit request is passed on to the main loop).
    std::optional<std::string> run(const std::string& directory, const std::vector<std::string>& types);
    // The path to save under: the name field starts as name, the side files the export writes too
    // are named under it, the accessory's controls are drawn below it; an existing file (the chosen one
    // or a side file) is replaced only once the user confirmed it. Nothing when the user cancelled.
    std::optional<std::string> runSave(const std::string& directory, const std::string& name,
                                       const std::vector<std::string>& types, const SideFiles& sideFiles = {},
                                       const SaveAccessory& accessory = {});

  private:
    SdlSurface& surface_;
    ImGuiLayer& imgui_;
};
