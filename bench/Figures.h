#pragma once
// The figures a benchmark program reports: each benchmark records its figure with the absolute
// measurements beside it, and the program ends with one line "<name> <value>" per figure.
#include <benchmark/benchmark.h>

#include <string>

class PairedTiming;

// Whether the CPU time of the calling thread means something for a ratio: not when the work runs
// in other processes.
enum class ThreadCpu { shown, hidden };

// A ratio of two sides measured in turns; the medians go into the benchmark's counters too.
void RecordRatio(benchmark::State& state, const std::string& name, const PairedTiming& timing,
                 const std::string& firstLabel, const std::string& secondLabel,
                 ThreadCpu threadCpu = ThreadCpu::shown);
// A figure that is one measurement.
void RecordFigure(benchmark::State& state, const std::string& name, double value, const std::string& detail);

// Runs the benchmarks the command line selects, then prints every recorded figure; returns the
// program's exit status.
int RunBenchmarksAndPrintFigures(int argc, char** argv);
