/*
 * Reads the clocks and reduces the collected samples to medians. Both clocks give seconds as a
 * double, and only the difference between two readings of the same clock is used.
 */
#include "PairedTiming.h"

#include <algorithm>
#include <stdexcept>
#include <time.h>
#include <utility>

namespace {
double Seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
} // namespace

double PairedTiming::WallSeconds() {
    return Seconds(CLOCK_MONOTONIC);
}

double PairedTiming::ThreadCpuSeconds() {
    return Seconds(CLOCK_THREAD_CPUTIME_ID);
}

double PairedTiming::medianOfRatios() const {
    std::vector<double> ratios;
    for (size_t i = 0; i < first_.wall.size(); ++i) {
        ratios.push_back(first_.wall[i] / second_.wall[i]);
    }
    return Median(std::move(ratios));
}

// Takes a copy because nth_element reorders it. An even count gives the upper middle value: index
// 2 of 4 samples.
double PairedTiming::Median(std::vector<double> seconds) {
    if (seconds.empty()) {
        throw std::logic_error("no sample taken");
    }
    std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
    return seconds[seconds.size() / 2];
}
