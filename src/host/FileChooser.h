#pragma once
// The open panel: a file browser drawn with Dear ImGui over the whole main window, run modally in
// its own event loop until the user opens a file or cancels.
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

  private:
    SdlSurface& surface_;
    ImGuiLayer& imgui_;
};
