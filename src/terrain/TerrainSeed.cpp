/*
 * Chooses the seed of each build: the kept one if there is one, otherwise one folded from the
 * clock. keep and keepFresh set only what later builds take; current_ changes in forBuild and
 * restore.
 */
#include "terrain/TerrainSeed.h"

#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>

int32_t TerrainSeed::forBuild(std::time_t now) {
    current_ = kept_ ? keptSeed_ : clockSeed(now);
    return current_;
}

int32_t TerrainSeed::forRecordedBuild(std::time_t now) {
    return kept_ || current_ == 0 ? forBuild(now) : current_;
}

int32_t TerrainSeed::clockSeed(std::time_t now) {
    // Seconds from 1 to kLargest are their own seed (every clock seed until 2038); the rest fold
    // onto that range: a later clock still gives a seed the generator takes.
    const int64_t count = int64_t{kLargest} - kSmallest + 1;
    // The remainder takes the sign of a negative clock, so the next line adds count back. Time
    // 2147483647 folds to 0 and gives seed 1; time 0 folds to -1 and gives 2147483646.
    const int64_t folded = (static_cast<int64_t>(now) - kSmallest) % count;
    return static_cast<int32_t>((folded < 0 ? folded + count : folded) + kSmallest);
}

void TerrainSeed::keep(int32_t seed) {
    keptSeed_ = seed;
    kept_ = true;
}

void TerrainSeed::restore(int32_t current, bool kept) {
    current_ = current;
    keptSeed_ = current;
    kept_ = kept;
}

int32_t TerrainSeed::keepFresh() {
    static std::random_device device;
    std::uniform_int_distribution<int32_t> distribution(kSmallest, kLargest);
    int32_t seed = distribution(device);
    // Drawing the current seed again would rebuild the same terrain.
    while (seed == current_) {
        seed = distribution(device);
    }
    keep(seed);
    return seed;
}

std::optional<int32_t> TerrainSeed::parse(const std::string& text, std::string& error) {
    // strtoull itself would accept leading spaces and a minus sign, so anything but digits is
    // ruled out first.
    const bool digitsOnly = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    errno = 0;
    const unsigned long long value = digitsOnly ? std::strtoull(text.c_str(), nullptr, 10) : 0;
    if (!digitsOnly || errno == ERANGE || value < static_cast<unsigned long long>(kSmallest) ||
        value > static_cast<unsigned long long>(kLargest)) {
        error = "The seed must be a whole number from " + std::to_string(kSmallest) + " to " +
                std::to_string(kLargest) + ".";
        return std::nullopt;
    }
    error.clear();
    return static_cast<int32_t>(value);
}
