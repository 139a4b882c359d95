// Erosion: one hydraulic time step over a 1024 map against one pass that reads and writes the same
// fields once (R9), one thread against all (R9_speedup), the worst terrain frame while a 256 map
// erodes beside the view against the median frame without erosion (R10), and the time of the
// default erosion of a 1024 map (erosion_1024_ms).
#include "Figures.h"
#include "PairedTiming.h"
#include "app/FractalTerrain.h"
#include "engine/Scene.h"
#include "support/HeadlessContext.h"
#include "support/TerrainWorld.h"
#include "support/TestPlatform.h"
#include "terrain/Erosion.h"

#include <benchmark/benchmark.h>
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace {
constexpr uint16_t kSide = 1024;
constexpr int kStepSamples = 21;
constexpr int kStepsPerTurn = 8;
constexpr int kFrames = 40;
constexpr int kFrameTurns = 5;
// The fields a hydraulic step reads and writes: terrain, water, sediment, four fluxes, flow.
constexpr int kFields = 8;

std::vector<float> RollingMap(uint16_t side) {
    std::vector<float> heights(size_t(side) * side);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
            heights[size_t(r) * side + c] = 0.5f + 0.25f * std::sin(r * 0.02f) * std::cos(c * 0.03f);
    return heights;
}

ErosionSettings Hydraulic() {
    ErosionSettings settings;
    settings.hydraulic = true;
    return settings;
}

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each field read and written once, on the threads of the calling arena.
void FloorPass(std::vector<std::vector<float>>& fields) {
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, fields[0].size()),
        [&](const tbb::blocked_range<size_t>& range) {
            for (auto& field : fields)
                for (size_t i = range.begin(); i != range.end(); ++i)
                    field[i] = field[i] * 0.999f + 0.001f;
        },
        tbb::static_partitioner());
}

void BM_HydraulicStepAgainstBandwidth(benchmark::State& state) {
    Erosion erosion(RollingMap(kSide), kSide, Hydraulic());
    std::vector<std::vector<float>> fields(kFields, std::vector<float>(size_t(kSide) * kSide, 0.5f));
    tbb::task_arena all;
    PairedTiming timing;
    all.execute([&] {
        erosion.step(); // warm-up: the fluxes start at zero
        for (auto _ : state)
            timing.sample([&] { erosion.step(); }, [&] { FloorPass(fields); });
    });
    RecordRatio(state, "R9", timing, "hydraulic_step", "read_write_pass");
}

// Steps run back to back in one arena, as a run of erosion does, so that waking the workers weighs
// on neither side. The read-write pass's own speed-up shows how far the memory lets a step scale.
void BM_HydraulicStepSpeedup(benchmark::State& state) {
    Erosion erosion(RollingMap(kSide), kSide, Hydraulic());
    std::vector<std::vector<float>> fields(kFields, std::vector<float>(size_t(kSide) * kSide, 0.5f));
    tbb::task_arena one(1), all;
    const auto turn = [](tbb::task_arena& arena, const auto& work) {
        arena.execute([&] {
            for (int k = 0; k < kStepsPerTurn; ++k)
                work();
        });
    };
    const auto step = [&] { erosion.step(); };
    const auto pass = [&] { FloorPass(fields); };
    PairedTiming steps, passes;
    for (auto _ : state) {
        steps.sample([&] { turn(one, step); }, [&] { turn(all, step); });
        passes.sample([&] { turn(one, pass); }, [&] { turn(all, pass); });
    }
    const auto ms = [](double seconds) { return std::to_string(seconds * 1000 / kStepsPerTurn); };
    RecordFigure(state, "R9_speedup", steps.medianOfRatios(),
                 "one thread " + ms(steps.first()) + " ms, " + std::to_string(all.max_concurrency()) +
                     " threads " + ms(steps.second()) + " ms a step, " +
                     std::to_string(std::thread::hardware_concurrency()) +
                     " cores; the read-write pass: " + std::to_string(passes.medianOfRatios()) + " (" +
                     ms(passes.first()) + " / " + ms(passes.second()) + " ms)");
}

void BM_DefaultErosion1024(benchmark::State& state) {
    ErosionSettings settings;
    settings.hydraulic = settings.thermal = true;
    const std::vector<float> heights = RollingMap(kSide);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ErodeHeightMap(heights, kSide, settings));
        seconds = Seconds(start);
    }
    RecordFigure(state, "erosion_1024_ms", seconds * 1000,
                 std::to_string(settings.steps) + " steps of hydraulic and thermal erosion on all cores");
}

// Frames of the terrain at the start pose, as the view draws them.
std::vector<double> FrameSeconds(FractalTerrain& terrain, int frames, bool whileEroding) {
    std::vector<double> seconds;
    while (int(seconds.size()) < frames && (!whileEroding || terrain.erosion().running())) {
        const auto start = std::chrono::steady_clock::now();
        scene->render();
        seconds.push_back(Seconds(start));
    }
    return seconds;
}

// A turn of R10: the worst frame while eroding and the median frame without.
struct Turn {
    double worst, median;
};

void BM_FramesWhileEroding(benchmark::State& state) {
    TerrainWorld& world = SharedTerrainWorld();
    FractalTerrain& terrain = *world.terrain;
    terrain.sourcePopup.selectItemAtIndex(0); // Mountains, 256 x 256
    terrain.chooseSourceImage(&terrain);
    terrain.look().renderMode = 3;
    world.simulation->resetCamera();
    // One turn per iteration, quiet frames then frames while eroding; the figure is the median turn,
    // so a burst of load on the machine during one turn does not make it.
    std::vector<Turn> turns;
    for (auto _ : state) {
        terrain.recipe().erosion = ErosionSettings{};
        terrain.rebuild(&terrain);
        std::vector<double> quiet = FrameSeconds(terrain, kFrames, false);
        std::nth_element(quiet.begin(), quiet.begin() + quiet.size() / 2, quiet.end());
        terrain.recipe().erosion.hydraulic = terrain.recipe().erosion.thermal = true;
        terrain.recipe().erosion.steps = int(kErosionStepsRange.max);
        terrain.rebuild(&terrain);
        const std::vector<double> eroding = FrameSeconds(terrain, kFrames, true);
        turns.push_back({*std::max_element(eroding.begin(), eroding.end()), quiet[quiet.size() / 2]});
        terrain.cancelErosion(&terrain);
    }
    std::sort(turns.begin(), turns.end(),
              [](const Turn& a, const Turn& b) { return a.worst / a.median < b.worst / b.median; });
    const Turn& middle = turns[turns.size() / 2];
    RecordFigure(state, "R10", middle.worst / middle.median,
                 "median of " + std::to_string(turns.size()) + " turns; in it the worst frame " +
                     std::to_string(middle.worst * 1000) + " ms while a 256 map erodes, median " +
                     std::to_string(middle.median * 1000) + " ms without");
}

BENCHMARK(BM_HydraulicStepAgainstBandwidth)->Iterations(kStepSamples)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HydraulicStepSpeedup)->Iterations(kStepSamples)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultErosion1024)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramesWhileEroding)->Iterations(kFrameTurns)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    SetPlatform(&testPlatform());
    HeadlessContext context(kHeadlessWidth, kHeadlessHeight);
    if (!context.valid()) {
        std::fprintf(stderr, "erosion_bench: cannot create a headless OpenGL context: %s\n", context.error());
        return 1;
    }
    return RunBenchmarksAndPrintFigures(argc, argv);
}
