/*
 * Packs a position into one key, hashes it with the seed and shapes the 64 resulting bits into a
 * normal deviate, keeping no state between calls.
 */
#include "terrain/PositionKeyedNoise.h"

#include <cmath>
#include <numbers>

namespace {

uint64_t Mix64(uint64_t z) {
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// A 32-bit word as a uniform in (0, 1): the midpoint of its step, never 0 or 1.
double Uniform(uint32_t word) {
    return (static_cast<double>(word) + 0.5) * 0x1p-32;
}

} // namespace

float PositionKeyedDeviate(uint64_t seed, uint32_t level, uint32_t row, uint32_t column) {
    // Level 1, row 2, column 3 packs to 2^48 + 2 x 2^24 + 3. The masks keep an oversized row or
    // column out of its neighbour's bits.
    const uint64_t key =
        (uint64_t{level} << 48) | (uint64_t{row & kMaxKeyedPosition} << 24) | (column & kMaxKeyedPosition);
    const uint64_t bits = Mix64(Mix64(seed) ^ key);
    const double radius = std::sqrt(-2.0 * std::log(Uniform(static_cast<uint32_t>(bits >> 32))));
    const double angle = 2.0 * std::numbers::pi * Uniform(static_cast<uint32_t>(bits));
    return static_cast<float>(radius * std::cos(angle));
}
