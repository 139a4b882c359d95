#pragma once
// The cells of a priority flood's front, taken lowest first and, among equal heights, lowest
// index first. It is a radix heap (Ahuja, Mehlhorn, Orlin and Tarjan 1990): the flood never adds a
// cell below the last one taken, so a cell only moves to buckets of closer keys until it is taken,
// a few appends to vectors instead of the binary heap's scattered swaps.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class RisingQueue {
  public:
    // height must not be below the height of the last cell taken.
    void push(float height, uint32_t cell);
    // The lowest cell; the queue must not be empty.
    uint32_t pop();
    bool empty() const { return count == 0; }

  private:
    static constexpr int kBuckets = 65;
    std::array<std::vector<uint64_t>, kBuckets> buckets;
    uint64_t last = 0; // the key of the last cell taken
    size_t count = 0;
};
