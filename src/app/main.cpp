// Hillscape: the SDL host loads the "window" (terrain, panel, render view), prepares the GL
// context and runs the event loop until the user quits.
#include "app/ControlPanel.h"
#include "app/FractalTerrain.h"
#include "app/TerrainSimulation.h"
#include "engine/CocoaOpenGLView.h"
#include "engine/FatalError.h"
#include "engine/Platform.h"
#include "engine/Resources.h"
#include "engine/StringFormat.h"
#include "host/FrameLog.h"
#include "host/SdlHost.h"
#include "host/SdlPlatform.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// The running executable, also when it was started through PATH.
std::filesystem::path ExecutablePath(const char* argv0) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path(argv0) : path;
}

} // namespace

int main(int /*argc*/, char** argv) {
    SdlPlatform platform(LocateResourceDirectory(ExecutablePath(argv[0])));
    SetPlatform(&platform);
    try {
        SdlHost host({"Hillscape", 1024, 700, ControlPanel::kWidth});
        platform.attachWindow(host.surface().window(), &host.fileChooser());
        RegisterTerrainSimulation();

        auto terrain = std::make_shared<FractalTerrain>();
        terrain->awakeFromNib();
        ControlPanel panel(*terrain);
        if (const char* layoutPath = std::getenv("HILLSCAPE_PANEL_LAYOUT")) {
            panel.recordLayoutTo(layoutPath);
        }
        const FrameLog log;
        host.setControlPanel([&panel](float x, float width, float height) { panel.draw(x, width, height); },
                             [&panel, &terrain, &log] {
                                 terrain->prepareForRebuilds(); // the first frame is on screen
                                 const bool ran = panel.runPendingActions();
                                 if (ran) {
                                     log.note(
                                         FormatString("height map %u, generation time %s",
                                                      unsigned{terrain->heightMapSize},
                                                      terrain->generationTimingField.stringValue.c_str()));
                                 }
                                 return ran;
                             });

        host.setDropHandler([&panel](const std::string& path) { panel.dropFile(path); });

        CocoaOpenGLView view(host.surface());
        view.awakeFromNib();
        view.prepareOpenGL();
        view.reshape();
        host.run(view);
        // An erosion still running would outlive the window otherwise.
        terrain->cancelErosion(&host);
    } catch (const HostError& error) {
        std::fprintf(stderr, "hillscape: %s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        // Out of memory or any other failure nothing below handles: a message and status 1, no signal.
        FatalError("Error: %s\n", error.what());
    }
    return 0;
}
