/*
 * Gathers named figures while the benchmarks run and prints them once all have finished. A ratio
 * is turned into a value and a line of detail and then takes the same path as a single
 * measurement, into one map that lives as long as the program. Because that map is ordered by
 * name, the output is sorted by name and not by the order of the runs.
 */
#include "Figures.h"

#include "PairedTiming.h"

#include <cstdio>
#include <map>

namespace {
struct Figure {
    double value = 0.0;
    std::string detail;
};

// By name, so a benchmark run again replaces its figure.
std::map<std::string, Figure>& RecordedFigures() {
    static std::map<std::string, Figure> figures;
    return figures;
}

std::string Milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f ms", seconds * 1000.0);
    return text;
}
} // namespace

void RecordRatio(benchmark::State& state, const std::string& name, const PairedTiming& timing,
                 const std::string& firstLabel, const std::string& secondLabel, ThreadCpu threadCpu) {
    state.counters[firstLabel + "_ms"] = timing.first() * 1000.0;
    state.counters[secondLabel + "_ms"] = timing.second() * 1000.0;
    // The bracket opened here stays open for the optional CPU part and is closed in the call
    // below. The figure is the median of the turns' ratios, so it can differ from the quotient of
    // the two medians shown.
    std::string detail = firstLabel + " " + Milliseconds(timing.first()) + " / " + secondLabel + " " +
                         Milliseconds(timing.second()) + " (medians; the figure is the median turn's ratio";
    if (threadCpu == ThreadCpu::shown) {
        detail += "; CPU of the calling thread " + Milliseconds(timing.firstThreadCpu()) + " / " +
                  Milliseconds(timing.secondThreadCpu());
    }
    RecordFigure(state, name, timing.medianOfRatios(), detail + ")");
}

void RecordFigure(benchmark::State& state, const std::string& name, double value, const std::string& detail) {
    state.counters[name] = value;
    RecordedFigures()[name] = {value, detail};
}

int RunBenchmarksAndPrintFigures(int argc, char** argv) {
    // Initialize takes the flags it knows out of argv, so whatever is left is reported as
    // unrecognized and ends the program before a benchmark runs.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [name, figure] : RecordedFigures()) {
        std::printf("%s: %.3f = %s\n", name.c_str(), figure.value, figure.detail.c_str());
    }
    // A second pass keeps the bare name and value lines together at the end, after the detailed
    // ones.
    for (const auto& [name, figure] : RecordedFigures()) {
        std::printf("%s %.3f\n", name.c_str(), figure.value);
    }
    return 0;
}
