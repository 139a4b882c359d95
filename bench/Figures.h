#pragma once
// The figures a benchmark program reports: each benchmark records its figure with the absolute
// measurements beside it, and the program ends with one line "<name> <value>" per figure.
#include <benchmark/benchmark.h>

#include <string>

class PairedTiming;

// A ratio of two sides measured in turns; the medians go into the benchmark's counters too.
void RecordRatio(benchmark::State& state, const std::string& name, const PairedTiming& timing,
                 const std::string& firstLabel, const std::string& secondLabel);
// A figure that is one measurement.
void RecordFigure(benchmark::State& state, const std::string& name, double value, const std::string& detail);

// Runs the benchmarks the command line selects, then prints every recorded figure; returns the
// program's exit status.
int RunBenchmarksAndPrintFigures(int argc, char** argv);
