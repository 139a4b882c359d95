// The drainage and the erosion's artefacts: the flow mask of Mountains at 2 steps after the default
// drainage, its 99th percentile over its median (channels_p99_p50: water gathers into rivers); the
// spectral anisotropy of the eroded map for every combination of the erosion's switches
// (anisotropy_<parts>, and anisotropy, the largest); one drainage step of a 1024 map against one
// pass that reads and writes the fields it touches once (R16).
#include "Figures.h"
#include "PairedTiming.h"
#include "terrain/Drainage.h"
#include "terrain/Erosion.h"
#include "terrain/SourcePicture.h"
#include "terrain/SpectralAnisotropy.h"
#include "terrain/Subdivision.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {
constexpr int kStepSamples = 7;
// Heights, the filled surface, accumulation, wear, deposition, the step's start, eight shares,
// and the order, steps into a flat and the outlets (one float's worth each).
constexpr int kDrainageFields = 17;

struct Map {
    std::vector<float> heights;
    uint16_t size;
};

// Mountains at 2 steps with seed 42, as the batch mode makes it with --seed 42 --steps 2.
Map Mountains() {
    const SourcePictureLoad load =
        LoadSourcePicture(std::string(HILLSCAPE_BUILD_RESOURCES) + "/Mountains.png");
    if (!load.picture) {
        std::fprintf(stderr, "drainage_bench: %s\n", load.error.c_str());
        std::exit(1);
    }
    int32_t seed = -42;
    SubdividedHeightMap map =
        SubdivideHeightMap(load.picture->samples, load.picture->size, 2, 1.0f, 0.5f, &seed);
    return {std::move(map.samples), map.size};
}

const Map& SharedMountains() {
    static const Map map = Mountains();
    return map;
}

void BM_ChannelsP99OverP50(benchmark::State& state) {
    ErosionSettings settings;
    settings.drainage = true;
    std::vector<float> flow;
    for (auto _ : state)
        flow = ErodeHeightMap(SharedMountains().heights, SharedMountains().size, settings)->flow;
    std::sort(flow.begin(), flow.end());
    const float median = flow[flow.size() / 2], p99 = flow[flow.size() * 99 / 100];
    RecordFigure(state, "channels_p99_p50", p99 / median,
                 "flow mask of Mountains at 2 steps (seed 42) after the default drainage: 99th percentile " +
                     std::to_string(p99) + " cells, median " + std::to_string(median));
}

void BM_Anisotropy(benchmark::State& state) {
    const int parts = int(state.range(0));
    ErosionSettings settings;
    settings.hydraulic = parts & 1, settings.thermal = parts & 2, settings.drainage = parts & 4;
    std::string name;
    for (const auto& [on, part] :
         {std::pair{settings.hydraulic, "hydraulic"}, std::pair{settings.thermal, "thermal"},
          std::pair{settings.drainage, "drainage"}})
        if (on)
            name += std::string(name.empty() ? "" : "_") + part;
    double figure = 0;
    for (auto _ : state)
        figure = SpectralAnisotropy(
            ErodeHeightMap(SharedMountains().heights, SharedMountains().size, settings)->heights,
            SharedMountains().size);
    RecordFigure(state, "anisotropy_" + name, figure,
                 "Mountains at 2 steps (seed 42), default settings, " + std::to_string(settings.steps) +
                     " steps");
    static double largest = 0;
    largest = std::max(largest, figure);
    RecordFigure(state, "anisotropy", largest, "the largest over the combinations measured so far");
}

// Each field read and written once.
void FloorPass(std::vector<std::vector<float>>& fields) {
    for (auto& field : fields)
        for (float& value : field)
            value = value * 0.999f + 0.001f;
}

void BM_DrainageStepAgainstOnePass(benchmark::State& state) {
    ErosionSettings settings;
    settings.drainage = true;
    Drainage drainage(SharedMountains().size, settings);
    std::vector<float> heights = SharedMountains().heights;
    std::vector<std::vector<float>> fields(kDrainageFields, std::vector<float>(heights.size(), 0.5f));
    PairedTiming timing;
    for (auto _ : state)
        timing.sample([&] { drainage.step(heights); }, [&] { FloorPass(fields); });
    RecordRatio(state, "R16", timing, "drainage_step", "read_write_pass");
}

BENCHMARK(BM_ChannelsP99OverP50)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Anisotropy)->DenseRange(1, 7)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrainageStepAgainstOnePass)->Iterations(kStepSamples)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksAndPrintFigures(argc, argv);
}
