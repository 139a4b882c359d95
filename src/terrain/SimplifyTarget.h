#pragma once
// What an exported mesh is simplified to: a largest vertical error, a triangle budget, or both, whole
// or in tiles. Nothing set: the whole grid.
#include "terrain/WorldLimits.h"

#include <cstdint>

inline constexpr uint32_t kLargestTileCount = 16;
inline constexpr float kLargestSimplifyError = kGroundExtent; // world units: the ground's width
inline constexpr uint64_t kLargestTriangleBudget = 1'000'000'000'000;

struct SimplifyTarget {
    float largestError = 0.0f;   // world units; 0: no bound
    uint64_t triangleBudget = 0; // all tiles together; 0: no budget
    uint32_t tiles = 1;          // per side
    bool simplifies() const { return largestError > 0.0f || triangleBudget > 0 || tiles > 1; }
    bool operator==(const SimplifyTarget&) const = default;
};
