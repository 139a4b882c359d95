#pragma once
// Two things measured in turns within one run: each sample times both, and the one that goes first
// swaps from sample to sample, so drift of the machine and warm caches fall on both alike.
#include <chrono>
#include <vector>

class PairedTiming {
  public:
    template <typename A, typename B> void sample(A&& a, B&& b) {
        if (first_.size() % 2 == 0) {
            first_.push_back(Seconds(a));
            second_.push_back(Seconds(b));
        } else {
            second_.push_back(Seconds(b));
            first_.push_back(Seconds(a));
        }
    }

    // Median seconds of each side.
    double first() const { return Median(first_); }
    double second() const { return Median(second_); }
    double ratio() const { return first() / second(); }

  private:
    template <typename F> static double Seconds(F&& run) {
        const auto start = std::chrono::steady_clock::now();
        run();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    static double Median(std::vector<double> seconds);

    std::vector<double> first_;
    std::vector<double> second_;
};
