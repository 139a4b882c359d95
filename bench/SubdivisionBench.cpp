// Fractal subdivision to 1024 x 1024 against drawing the same number of gasdev deviates alone. Each
// sample times both, the one going first swapping from sample to sample, so load on the machine
// falls on both alike; the worse median ratio of the two cases ends the output as "R1".
#include "terrain/Random.h"
#include "terrain/Subdivision.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Medians {
    double subdivision, gasdev, ratio; // milliseconds, milliseconds, median of the per-sample ratios
};
// Filled by each benchmark case as it finishes and read by main once all have run; a case that
// runs again replaces its entry.
std::map<std::string, Medians> results;

// Needs at least one value. The copy may be reordered freely; with 101 samples, index 50 is the
// exact middle.
double Median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

template <class F> double Milliseconds(F&& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A step from side s to 2s adds 3 * s * s samples, one deviate each. For 128 and 3 steps: 3 *
// (16384 + 65536 + 262144) = 1032192, which is 1024 * 1024 less the 128 * 128 source samples.
size_t DeviatesDrawn(int sourceSize, int steps) {
    size_t count = 0;
    for (size_t s = sourceSize; steps > 0; steps--, s *= 2)
        count += 3 * s * s;
    return count;
}

void BM_SubdivisionAgainstGasdev(benchmark::State& state) {
    const auto size = static_cast<uint16_t>(state.range(0));
    const auto steps = static_cast<uint8_t>(state.range(1));
    const size_t deviates = DeviatesDrawn(size, steps);
    std::vector<float> source(size_t(size) * size);
    // A ramp from 0 to 1 that repeats every 251 samples, so it shifts from row to row.
    for (size_t i = 0; i < source.size(); i++)
        source[i] = float(i % 251) / 250.0f;
    // Both lambdas use this one seed, so each run starts from the value the previous one left.
    int32_t seed = -1;
    const auto subdivide = [&] {
        const SubdividedHeightMap map = SubdivideHeightMap(source, size, steps, 1.0f, 0.5f, &seed);
        benchmark::DoNotOptimize(map.samples.data());
    };
    // DoNotOptimize keeps the compiler from dropping draws whose results are not used.
    const auto drawAlone = [&] {
        for (size_t i = 0; i < deviates; i++)
            benchmark::DoNotOptimize(gasdev(&seed));
    };

    std::vector<double> subdivision, gasdevAlone, ratios;
    for (auto _ : state) {
        double a, b;
        // The number of finished samples decides the order: of 101, subdivision goes first in 51
        // and second in 50.
        if (subdivision.size() % 2 == 0) {
            a = Milliseconds(subdivide);
            b = Milliseconds(drawAlone);
        } else {
            b = Milliseconds(drawAlone);
            a = Milliseconds(subdivide);
        }
        subdivision.push_back(a);
        gasdevAlone.push_back(b);
        ratios.push_back(a / b);
    }
    const Medians medians{Median(subdivision), Median(gasdevAlone), Median(ratios)};
    state.counters["subdivision_ms"] = medians.subdivision;
    state.counters["gasdev_ms"] = medians.gasdev;
    state.counters["ratio"] = medians.ratio;
    results[std::to_string(size) + "x" + std::to_string(size) + " + " + std::to_string(steps) + " steps"] =
        medians;
}

// Both cases end at 1024: 128 doubled 3 times and 16 doubled 6 times.
BENCHMARK(BM_SubdivisionAgainstGasdev)
    ->Args({128, 3})
    ->Args({16, 6})
    ->Iterations(101)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so whatever is left is an error.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    double worst = 0.0;
    for (const auto& [name, medians] : results) {
        std::printf("%s: subdivision %.3f ms, gasdev alone %.3f ms (medians), ratio %.3f\n", name.c_str(),
                    medians.subdivision, medians.gasdev, medians.ratio);
        worst = std::max(worst, medians.ratio);
    }
    std::printf("R1 %.3f\n", worst);
    return 0;
}
