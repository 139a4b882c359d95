#include "terrain/RisingQueue.h"

#include <algorithm>
#include <bit>

namespace {
// The height's bits turned so that they compare as the heights do (-0 as 0), above the cell.
uint64_t Key(float height, uint32_t cell) {
    const uint32_t bits = std::bit_cast<uint32_t>(height + 0.0f);
    const uint32_t ordered = bits & 0x80000000u ? ~bits : bits | 0x80000000u;
    return uint64_t(ordered) << 32 | cell;
}

// Keys that differ from the last key taken first in bit b - 1 go to bucket b; the last key to 0.
int Bucket(uint64_t key, uint64_t last) {
    return 64 - std::countl_zero(key ^ last);
}
} // namespace

void RisingQueue::push(float height, uint32_t cell) {
    const uint64_t key = Key(height, cell);
    buckets[size_t(Bucket(key, last))].push_back(key);
    ++count;
}

uint32_t RisingQueue::pop() {
    if (buckets[0].empty()) {
        size_t b = 1;
        while (buckets[b].empty())
            ++b;
        last = *std::min_element(buckets[b].begin(), buckets[b].end());
        for (uint64_t key : buckets[b])
            buckets[size_t(Bucket(key, last))].push_back(key);
        buckets[b].clear();
    }
    const uint64_t key = buckets[0].back();
    buckets[0].pop_back();
    --count;
    return uint32_t(key);
}
