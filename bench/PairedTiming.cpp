#include "PairedTiming.h"

#include <algorithm>
#include <stdexcept>

double PairedTiming::Median(std::vector<double> seconds) {
    if (seconds.empty()) {
        throw std::logic_error("no sample taken");
    }
    std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
    return seconds[seconds.size() / 2];
}
