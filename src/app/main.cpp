// Hillscape: reads the command line and the environment; in batch mode writes the exports and
// exits, otherwise the SDL host loads the "window" (terrain, panel, render view), prepares the GL
// context and runs the event loop until the user quits.
#include "app/BatchExport.h"
#include "app/BatchPlatform.h"
#include "app/ControlPanel.h"
#include "app/FractalTerrain.h"
#include "app/Options.h"
#include "app/SessionRecipe.h"
#include "app/SourcePictureChooser.h"
#include "app/StartOptions.h"
#include "app/TerrainSimulation.h"
#include "app/WorldCommand.h"
#include "engine/CocoaOpenGLView.h"
#include "engine/FatalError.h"
#include "engine/Platform.h"
#include "engine/Resources.h"
#include "engine/SimulationRegistry.h"
#include "engine/StringFormat.h"
#include "host/FrameLog.h"
#include "host/SdlHost.h"
#include "host/SdlPlatform.h"
#include "terrain/TemporaryFiles.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <system_error>

namespace {

// The running executable, also when it was started through PATH.
std::filesystem::path ExecutablePath(const char* argv0) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path(argv0) : path;
}

// The viewer's story, in the order it happens:
//   create  the platform (alerts, panels, resources), the SDL host (window, GL context, ImGui), the
//           terrain (awakeFromNib chooses the first picture, nothing is built) and its panel;
//   wire    the panel's drawing and its actions after each frame into the host, drops into the panel;
//   prepare view.prepareOpenGL() makes the Scene (GL checks, render state, camera) and the simulation
//           named by "SimulationClass": TerrainSimulation's constructor runs AssembleTerrainScene,
//           which adds the light and the terrain to the scene, sets the camera's start pose and
//           sends the first rebuild (programs, textures, subdivision, upload); view.reshape()
//           hands the size to the scene;
//   run     host.run: every 60 Hz timer tick becomes a redraw, view.drawRect() runs scene->update()
//           (keys, simulation, camera, lights, objects) and scene->render() (camera transform,
//           lights, FractalTerrain::render -> TerrainDrawing -> the grid's Octree, culled through
//           CullOctree), the panel is drawn over it, the frame is presented, and the panel's
//           pending actions (rebuilds, exports) run before the next frame.
int RunViewer(const Options& options, const std::filesystem::path& resources) {
    SdlPlatform platform(resources, options.homeDirectory, options.unattended);
    SetPlatform(&platform);
    try {
        SdlHost host({"Hillscape", 1024, 700, ControlPanel::kWidth}, options.frameLog);
        platform.attachWindow(host.surface().window(), &host.fileChooser());
        RegisterTerrainSimulation();
        RequireConfiguredSimulation();

        auto terrain = std::make_shared<FractalTerrain>();
        terrain->awakeFromNib(options.picture.value_or(""));
        ApplyStartOptions(*terrain, options);
        ControlPanel panel(*terrain, WritesSettings(options) ? options.settingsFolder : "");
        SessionRecipe session(KeepsSession(options) ? options.settingsFolder : "");
        if (session.claim(SourcePictureChooser::builtInTitles())) {
            panel.keepSessionIn(session);
            if (session.leftBehind()) {
                panel.offerRestore(*session.leftBehind());
            }
        }
        if (!options.panelLayoutPath.empty()) {
            panel.recordLayoutTo(options.panelLayoutPath);
        }
        const FrameLog log(options.frameLog);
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
        if (options.openHeightMap) {
            terrain->openHeightMap(*options.openHeightMap);
        }
        if (options.elevation) {
            terrain->openElevationData(*options.elevation);
        }
        if (options.recipeFile) {
            // The options after --recipe override its keys; a bad recipe is an alert over the start-up
            // terrain.
            panel.recipes().openRecipe(*options.recipeFile,
                                       [&options](TerrainRecipe& recipe) { options.applyTo(recipe); });
        }
        host.run(view, options.exitAfterFrames);
        // An erosion still running would outlive the window otherwise.
        terrain->cancelErosion(&host);
        session.finish(); // a clean quit leaves nothing to restore
    } catch (const HostError& error) {
        std::fprintf(stderr, "hillscape: %s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        // Out of memory or any other failure nothing below handles: a message and status 1, no signal.
        FatalError("Error: %s\n", error.what());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "world") {
        return RunWorldCommand(argc - 1, argv + 1, std::cout, std::cerr);
    }
    Options options;
    if (std::optional<int> status = options.read(argc, argv, std::getenv, std::cout, std::cerr)) {
        return *status;
    }
    const std::filesystem::path resources =
        LocateResourceDirectory(ExecutablePath(argv[0]), options.resourceDirectory);
    if (options.batch()) {
        BatchPlatform platform(resources, options.homeDirectory);
        SetPlatform(&platform);
        RemoveTemporariesOnTermination(); // the viewer's SIGTERM and SIGINT end its loop instead
        try {
            return BatchExport(options).run(std::cout, std::cerr);
        } catch (const std::bad_alloc&) {
            // Worker threads' exceptions reach here too: oneTBB hands them to the waiting caller.
            std::cerr << "hillscape: out of memory\n";
        } catch (const std::exception& error) {
            std::cerr << "hillscape: " << OneLine(error.what()) << "\n";
        }
        return 1;
    }
    return RunViewer(options, resources);
}
