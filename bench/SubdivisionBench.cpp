// Fractal subdivision to 1024 x 1024 against drawing the same number of gasdev deviates alone. The
// two run interleaved with repetitions; the worse ratio of their fastest repetitions (the ones least
// disturbed by other work on the machine) ends the output as "R1", after the medians for comparison.
#include "Random.h"
#include "Subdivision.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* kSubdivision = "Subdivision";
constexpr const char* kGasdev = "Gasdev";

size_t DeviatesDrawn(int sourceSize, int steps) {
    size_t count = 0;
    for (size_t s = sourceSize; steps > 0; steps--, s *= 2)
        count += 3 * s * s;
    return count;
}

void BM_Subdivision(benchmark::State& state) {
    const auto size = static_cast<uint16_t>(state.range(0));
    const auto steps = static_cast<uint8_t>(state.range(1));
    std::vector<float> source(size_t(size) * size);
    for (size_t i = 0; i < source.size(); i++)
        source[i] = float(i % 251) / 250.0f;
    int32_t seed = -1;
    for (auto _ : state) {
        const SubdividedHeightMap map = SubdivideHeightMap(source, size, steps, 1.0f, 0.5f, &seed);
        benchmark::DoNotOptimize(map.samples.data());
    }
}

void BM_Gasdev(benchmark::State& state) {
    const size_t count = DeviatesDrawn(int(state.range(0)), int(state.range(1)));
    int32_t seed = -1;
    for (auto _ : state)
        for (size_t i = 0; i < count; i++)
            benchmark::DoNotOptimize(gasdev(&seed));
}

BENCHMARK(BM_Subdivision)->Name(kSubdivision)->Args({128, 3})->Args({16, 6})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gasdev)->Name(kGasdev)->Args({128, 3})->Args({16, 6})->Unit(benchmark::kMillisecond);

// Keeps the real time of every repetition, by benchmark name.
class CollectingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                realTimes[run.benchmark_name()].push_back(run.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }

    double median(const std::string& name) const {
        std::vector<double> times = realTimes.at(name);
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        return times[times.size() / 2];
    }
    double fastest(const std::string& name) const {
        const std::vector<double>& times = realTimes.at(name);
        return *std::min_element(times.begin(), times.end());
    }

    std::map<std::string, std::vector<double>> realTimes;
};

} // namespace

int main(int argc, char** argv) {
    // Defaults first, so flags given on the command line win.
    std::vector<char*> args{argv[0]};
    std::string repetitions = "--benchmark_repetitions=15";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    args.push_back(repetitions.data());
    args.push_back(interleaving.data());
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    double worst = 0.0;
    for (const char* arguments : {"/128/3", "/16/6"}) {
        const std::string subdivision = std::string(kSubdivision) + arguments;
        const std::string gasdev = std::string(kGasdev) + arguments;
        if (!reporter.realTimes.count(subdivision) || !reporter.realTimes.count(gasdev))
            continue;
        const double ratio = reporter.fastest(subdivision) / reporter.fastest(gasdev);
        std::printf(
            "%s: subdivision %.3f ms, gasdev alone %.3f ms (fastest), ratio %.3f; medians %.3f / %.3f ms, "
            "ratio %.3f\n",
            arguments, reporter.fastest(subdivision), reporter.fastest(gasdev), ratio,
            reporter.median(subdivision), reporter.median(gasdev),
            reporter.median(subdivision) / reporter.median(gasdev));
        worst = std::max(worst, ratio);
    }
    std::printf("R1 %.3f\n", worst);
    return 0;
}
