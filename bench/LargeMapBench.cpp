// Large maps without GL: the time per cell of subdivision and erosion at 4096 against 1024
// (R12_subdivision, R12_erosion), the level of detail's traversal and selection over an 8192 map
// (lod_select_us_8192), and the peak resident size of a batch run that subdivides, erodes and exports
// an 8192 map per cell (bytes_per_cell_8192). The bench map: Mountains with "Noise per level",
// roughness h 2, seed 1, the default hydraulic and thermal erosion.
#include "Figures.h"
#include "PairedTiming.h"
#include "app/TerrainLod.h"
#include "terrain/Erosion.h"
#include "terrain/Random.h"
#include "terrain/SourcePicture.h"
#include "terrain/Subdivision.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kSamples = 5;

const SourcePicture& Mountains() {
    static const SourcePicture picture = [] {
        SourcePictureLoad load = LoadSourcePicture(std::string(HILLSCAPE_BUILD_RESOURCES) + "/Mountains.png");
        if (!load.picture) {
            throw std::runtime_error("no Mountains picture: " + load.error);
        }
        return *load.picture;
    }();
    return picture;
}

SubdividedHeightMap BenchMap(uint8_t steps) {
    DiscardSpareDeviate();
    int32_t seed = -1;
    return SubdivideHeightMap(Mountains().samples, Mountains().size, steps, 2.0f, 0.5f, &seed, true);
}

ErosionSettings DefaultErosion(int steps) {
    ErosionSettings settings;
    settings.hydraulic = true;
    settings.thermal = true;
    settings.steps = steps;
    return settings;
}

double CellsOf(uint8_t steps) {
    const double side = double(Mountains().size) * double(1u << steps);
    return side * side;
}

// Sixteen 1024 maps have the cells of one 4096 map, so a sample's two sides take about as long and
// run at about the same load; many samples, and the median of their ratios.
void R12Subdivision(benchmark::State& state) {
    constexpr int kRatioSamples = 21;
    const int smallMaps = static_cast<int>(CellsOf(4) / CellsOf(2));
    PairedTiming timing;
    for (int i = 0; i < kRatioSamples; ++i) {
        timing.sample([] { benchmark::DoNotOptimize(BenchMap(4)); },
                      [&] {
                          for (int map = 0; map < smallMaps; ++map) {
                              benchmark::DoNotOptimize(BenchMap(2));
                          }
                      });
    }
    for (auto _ : state) {
    }
    RecordFigure(state, "R12_subdivision", timing.medianOfRatios(),
                 "time per cell at 4096 / at 1024, median of " + std::to_string(kRatioSamples) +
                     " samples' ratios; medians " + std::to_string(timing.first() * 1e3) +
                     " ms a 4096 map, " + std::to_string(timing.second() * 1e3 / smallMaps) +
                     " ms a 1024 map");
}
BENCHMARK(R12Subdivision)->Iterations(1)->Unit(benchmark::kMillisecond);

// Ten time steps of each size: the step's cost per cell, not the whole run's.
void R12Erosion(benchmark::State& state) {
    const SubdividedHeightMap large = BenchMap(4);
    const SubdividedHeightMap small = BenchMap(2);
    const ErosionSettings settings = DefaultErosion(10);
    PairedTiming timing;
    for (int i = 0; i < 3; ++i) {
        timing.sample([&] { benchmark::DoNotOptimize(ErodeHeightMap(large.samples, large.size, settings)); },
                      [&] { benchmark::DoNotOptimize(ErodeHeightMap(small.samples, small.size, settings)); });
    }
    for (auto _ : state) {
    }
    const double ratio = (timing.first() / CellsOf(4)) / (timing.second() / CellsOf(2));
    RecordFigure(state, "R12_erosion", ratio,
                 "time per cell at 4096 / at 1024, 10 steps of hydraulic and thermal erosion; " +
                     std::to_string(timing.first() * 1e3) + " ms against " +
                     std::to_string(timing.second() * 1e3) + " ms");
}
BENCHMARK(R12Erosion)->Iterations(1)->Unit(benchmark::kMillisecond);

// The viewer's start pose over the map, looking down the map at 45 degrees, 1280 x 800.
void LodSelect(benchmark::State& state, const SubdividedHeightMap& map, const std::string& name) {
    TerrainLod lod;
    lod.setHeightMap(map.samples, map.size, false);
    const matrix44f projection = glm::perspective(glm::radians(45.0f), 1.6f, 1.0f, 2000.0f);
    LodView view;
    view.camera = vector3f(300.0f, 250.0f, 0.0f);
    view.projection = projection;
    view.viewportHeight = 800.0f;
    view.heightScale = 60.0f;
    view.waterHeight = 0.1f;
    lod.select(view); // the node errors, once
    std::vector<double> micros;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(lod.select(view).size());
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began).count());
    }
    std::sort(micros.begin(), micros.end());
    RecordFigure(
        state, name, micros[micros.size() / 2],
        "median of " + std::to_string(micros.size()) + " selections, " +
            std::to_string(lod.patches().size()) + " patches, " + std::to_string(lod.selectedTriangles()) +
            " triangles, level-1 error " + std::to_string(lod.levelError(1)) + ", level 0 morphs from " +
            std::to_string(lod.morphStartAt(0, 0.0f, 0.0f)) + " units at the centre; the node errors took " +
            std::to_string(lod.errorMilliseconds().value_or(0.0)) + " ms");
}

void LodSelect8192(benchmark::State& state) {
    LodSelect(state, BenchMap(5), "lod_select_us_8192");
}
BENCHMARK(LodSelect8192)->Iterations(200)->Unit(benchmark::kMicrosecond);

// The same picture subdivided without noise: smooth slopes and the sea, which the node errors let
// coarsen; information beside the bench map, whose finest levels are rough everywhere.
void LodSelect8192Smooth(benchmark::State& state) {
    DiscardSpareDeviate();
    int32_t seed = -1;
    LodSelect(state, SubdivideHeightMap(Mountains().samples, Mountains().size, 5, 1.0f, 0.0f, &seed),
              "lod_select_us_8192_smooth");
}
BENCHMARK(LodSelect8192Smooth)->Iterations(200)->Unit(benchmark::kMicrosecond);

// The batch tool in a child process; its peak resident size from the kernel.
void BytesPerCell8192(benchmark::State& state) {
    const std::string out = (std::filesystem::temp_directory_path() / "hillscape-bench-8192.tif").string();
    for (auto _ : state) {
    }
    const auto began = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execl(HILLSCAPE_BINARY, "hillscape", "--large-maps", "--steps", "5", "--seed", "1",
              "--noise-per-level", "--roughness", "2", "--erode", "--thermal", "--export-heightmap",
              out.c_str(), "Mountains", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    std::filesystem::remove(out);
    const double bytes = double(usage.ru_maxrss) * 1024.0;
    RecordFigure(state, "bytes_per_cell_8192", bytes / (8192.0 * 8192.0),
                 "peak resident " + std::to_string(bytes / 1048576.0) + " MB of a batch run of " +
                     std::to_string(seconds) + " s (status " + std::to_string(WEXITSTATUS(status)) +
                     "): subdivision, 120 steps of erosion, TIFF export");
}
BENCHMARK(BytesPerCell8192)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksAndPrintFigures(argc, argv);
}
