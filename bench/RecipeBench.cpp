// Undo and recipes in the viewer on a headless context, a 1024 x 1024 map: undoing one step, from
// the Ctrl+Z key to the first frame that shows it, against one upload of that map plus one frame
// (R14_undo_1024); opening a recipe, from the click to the first frame that shows its terrain,
// against its generation plus one frame (R14_recipe_1024). Each frame is the panel's and the scene's,
// finished on the GPU. The two sides of each ratio are timed in turns.
#include "Figures.h"
#include "PairedTiming.h"
#include "app/ControlPanel.h"
#include "app/FractalTerrain.h"
#include "engine/GLResources.h"
#include "engine/Globals.h"
#include "engine/KeyCharacters.h"
#include "engine/Scene.h"
#include "support/HeadlessContext.h"
#include "support/PanelImGui.h"
#include "support/TemporaryFolder.h"
#include "support/TerrainWorld.h"
#include "terrain/RecipeFile.h"
#include "terrain/TerrainBuild.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {
constexpr uint8_t kStepsTo1024 = 2; // the first built-in picture has 256 x 256 samples

// The panel with an ImGui context of its own, drawn (not rasterised) in every frame as in the viewer.
struct Viewer {
    Viewer() : imgui(ImVec2(1280.0f, 800.0f)), terrain(*SharedTerrainWorld().terrain), panel(terrain) {
        terrain.sourcePopup.selectItemAtIndex(0);
        terrain.chooseSourceImage(&terrain);
        terrain.subdivisionSlider.setIntValue(kStepsTo1024);
        terrain.recipe().seed.keep(4711);
        terrain.rebuild(&terrain);
        if (terrain.heightMapSize != kMaxHeightMapSize) {
            throw std::runtime_error("the benchmark's terrain is not 1024 x 1024");
        }
        frame();
    }

    // One frame as the viewer draws it: the panel (its shortcuts and actions), then the scene.
    void frame() {
        ImGui::NewFrame();
        panel.draw(940.0f, 340.0f, 800.0f);
        ImGui::Render();
        panel.runPendingActions();
        scene->render();
        glFinish();
    }

    PanelImGui imgui;
    FractalTerrain& terrain;
    ControlPanel panel;
};

void BM_Undo(benchmark::State& state) {
    Viewer viewer;
    FractalTerrain& terrain = viewer.terrain;
    const std::vector<float> before = terrain.heightMap;
    terrain.recipe().roughness.h = 1.5f; // the step undone: another map of the same size
    terrain.rebuild(&terrain);
    viewer.frame();
    const auto undo = [&] {
        pressedKeys.push_back(std::to_string(KeyCharacters::ControlCharacter('z')));
        viewer.frame();
    };
    // A texture of the bench's own, so that the terrain's stays as the undo left it.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    const auto upload = [&] {
        glBindTexture(GL_TEXTURE_2D, texture);
        UploadLuminanceFloat(terrain.heightMapSize, before.data());
        viewer.frame();
    };
    PairedTiming timing;
    for (int warmUp = 0; warmUp < 2; ++warmUp) {
        timing.sample(undo, upload);
        viewer.panel.undo().redo();
        viewer.frame();
    }
    timing = PairedTiming();
    for (auto _ : state) {
        timing.sample(undo, upload);
        if (terrain.heightMap != before || !viewer.panel.undo().lastFromCache()) {
            state.SkipWithError("the undo did not show the earlier map from the cache");
            return;
        }
        viewer.panel.undo().redo();
        viewer.frame();
    }
    RecordRatio(state, "R14_undo_1024", timing, "key_to_frame", "upload_and_frame");
}

void BM_OpenRecipe(benchmark::State& state) {
    Viewer viewer;
    FractalTerrain& terrain = viewer.terrain;
    const TemporaryFolder folder;
    const std::string path = folder.file("mountains.json");
    const TerrainRecipe recipe = terrain.shownRecipe();
    WriteRecipeFile(path, recipe);
    const std::vector<float> picture = terrain.sourceImage;
    const uint16_t pictureSize = terrain.sourceImageSize;
    const auto open = [&] {
        viewer.panel.recipes().openRecipe(path);
        viewer.frame();
    };
    const auto generate = [&] {
        benchmark::DoNotOptimize(SubdivideForRecipe(recipe, picture, pictureSize));
        viewer.frame();
    };
    PairedTiming timing;
    timing.sample(open, generate); // warm-up
    timing = PairedTiming();
    for (auto _ : state) {
        timing.sample(open, generate);
    }
    if (terrain.shownRecipe() != recipe) {
        state.SkipWithError("the recipe opened is not the one saved");
    }
    RecordRatio(state, "R14_recipe_1024", timing, "click_to_frame", "generation_and_frame");
}

BENCHMARK(BM_Undo)->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRecipe)->Iterations(11)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    SetPlatform(&testPlatform());
    HeadlessContext context(1280, 800);
    if (!context.valid()) {
        std::fprintf(stderr, "recipe_bench: cannot create a headless OpenGL context: %s\n", context.error());
        return 1;
    }
    return RunBenchmarksAndPrintFigures(argc, argv);
}
