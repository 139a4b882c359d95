// A new large map and a water change over it in the viewer, on a headless context of 1280 x 800, the
// camera turned to the sky: the longest frame from the change until the map is drawn (the drawing
// thread's share of the work, which the hand-over keeps to some tens of milliseconds), the change's
// own call, and, for
// comparison, how long the 8192 subdivision takes when it is waited for. No erosion: its run is
// beside the view already, and its masks come through the same hand-over as the heights.
#include "Figures.h"
#include "app/FractalTerrain.h"
#include "engine/Scene.h"
#include "engine/Types.h"
#include "support/HeadlessContext.h"
#include "support/TerrainWorld.h"
#include "support/TestPlatform.h"
#include "terrain/TerrainBuild.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

namespace {
constexpr uint32_t kSide = 8192;
constexpr int32_t kSeed = 1;

double MillisecondsOf(const std::function<void()>& work) {
    const auto began = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
}

struct Stalls {
    double callMilliseconds = 0.0;
    double longestFrameMilliseconds = 0.0;
    int frames = 0;
    double seconds = 0.0;
};

// Up at the sky, so that a frame's time is the hand-over's share and not the drawing of the map: a
// frame of the rough 8192 map at full detail takes seconds here.
void LookAway() {
    scene->camera().setPosition(vector3f(0.0f, 200.0f, 0.0f));
    scene->camera().setRotation(vector3f(85.0f, 0.0f, 0.0f));
}

// Makes the change, then draws frames until no map is on its way.
Stalls FramesUntilDrawn(FractalTerrain& terrain, const std::function<void()>& change) {
    LookAway();
    Stalls stalls;
    const auto began = std::chrono::steady_clock::now();
    stalls.callMilliseconds = MillisecondsOf(change);
    const auto deadline = began + std::chrono::minutes(20);
    while (terrain.preparingMap() && std::chrono::steady_clock::now() < deadline) {
        stalls.longestFrameMilliseconds =
            std::max(stalls.longestFrameMilliseconds, MillisecondsOf([] { scene->render(); }));
        ++stalls.frames;
    }
    if (terrain.preparingMap()) {
        throw std::runtime_error("the map did not arrive");
    }
    stalls.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return stalls;
}

void Record(benchmark::State& state, const std::string& name, const Stalls& stalls) {
    RecordFigure(state, name + "_longest_frame_ms_8192", stalls.longestFrameMilliseconds,
                 std::to_string(stalls.frames) + " frames in " + std::to_string(stalls.seconds) + " s");
    RecordFigure(state, name + "_call_ms_8192", stalls.callMilliseconds, "the change itself");
}

void BM_LargeMapHandOver(benchmark::State& state) {
    FractalTerrain& terrain = *SharedTerrainWorld().terrain;
    terrain.recipe().largeMaps = true;
    terrain.largeMapsChanged(&terrain.recipe().largeMaps);
    terrain.recipe().seed.keep(kSeed);
    uint8_t steps = 0;
    while ((uint32_t{terrain.sourceImageSize} << steps) < kSide) {
        ++steps;
    }
    for (auto _ : state) {
        const Stalls built = FramesUntilDrawn(terrain, [&] {
            terrain.subdivisionSlider.setIntValue(steps);
            terrain.rebuild(&terrain.subdivisionSlider);
        });
        if (terrain.heightMapSize != kSide) {
            throw std::runtime_error("the viewer did not draw the 8192 map");
        }
        Record(state, "hand_over_steps", built);
        const Stalls water = FramesUntilDrawn(terrain, [&] {
            terrain.waterSlider.setDoubleValue(terrain.waterSlider.doubleValue() + 0.05);
            scene->render(); // the frame that sees the change starts the new errors
        });
        Record(state, "hand_over_water", water);
        const double synchronous = MillisecondsOf([&] {
            benchmark::DoNotOptimize(
                SubdivideForRecipe(terrain.recipe(), terrain.sourceImage, terrain.sourceImageSize));
        });
        RecordFigure(state, "subdivision_waited_for_ms_8192", synchronous, "what a frame waited before");
    }
}
BENCHMARK(BM_LargeMapHandOver)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    SetPlatform(&testPlatform());
    HeadlessContext context(kHeadlessWidth, kHeadlessHeight);
    if (!context.valid()) {
        std::fprintf(stderr, "hand_over_bench: cannot create a headless OpenGL context: %s\n",
                     context.error());
        return 1;
    }
    return RunBenchmarksAndPrintFigures(argc, argv);
}
