#pragma once
// Normal deviates that are a function of their position alone, for worlds built tile by tile: the
// deviate of the sample at (level, row, column) of a world's subdivision is the same on any machine,
// in any tile, in any order. The viewer's and batch mode's maps keep the sequential generator of
// Random.h; this one is for worlds only.
#include <cstdint>

// The largest row or column a key can hold (2^24 - 1 samples a side).
inline constexpr uint32_t kMaxKeyedPosition = (1u << 24) - 1;

// A counter-based draw: SplitMix64's finaliser applied to the seed, then to the packed (level, row,
// column) key mixed with it, gives 64 bits; their halves are two uniforms for the Box-Muller transform.
// The finaliser is a bijection of 64-bit words, so distinct keys of one seed never share their bits,
// and unlike a counter-mode block cipher (Philox) it needs no tables or rounds of its own and costs a
// few multiplications per sample. The transform runs in double with the C library's log and cos, so a
// world is bit-identical wherever the same build runs.
float PositionKeyedDeviate(uint64_t seed, uint32_t level, uint32_t row, uint32_t column);
