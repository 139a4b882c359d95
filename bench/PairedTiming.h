#pragma once
// Two things measured in turns within one run: each sample times both, and the one that goes first
// swaps from sample to sample, so drift of the machine and warm caches fall on both alike. Besides
// the wall time it keeps the CPU time of the calling thread, the one that submits GL work.
#include <vector>

class PairedTiming {
  public:
    template <typename A, typename B> void sample(A&& a, B&& b) {
        if (first_.wall.size() % 2 == 0) {
            first_.add(a);
            second_.add(b);
        } else {
            second_.add(b);
            first_.add(a);
        }
    }

    // Medians in seconds.
    double first() const { return Median(first_.wall); }
    double second() const { return Median(second_.wall); }
    double firstThreadCpu() const { return Median(first_.threadCpu); }
    double secondThreadCpu() const { return Median(second_.threadCpu); }
    double ratio() const { return first() / second(); }
    // The median of the samples' own ratios: steadier than ratio() when the machine's load moves
    // between samples, since each sample's two sides ran at about the same load.
    double medianOfRatios() const;

  private:
    struct Series {
        template <typename F> void add(F&& run) {
            const double wallStart = WallSeconds();
            const double cpuStart = ThreadCpuSeconds();
            run();
            threadCpu.push_back(ThreadCpuSeconds() - cpuStart);
            wall.push_back(WallSeconds() - wallStart);
        }
        std::vector<double> wall;
        std::vector<double> threadCpu;
    };

    static double WallSeconds();
    static double ThreadCpuSeconds();
    static double Median(std::vector<double> seconds);

    Series first_;
    Series second_;
};
