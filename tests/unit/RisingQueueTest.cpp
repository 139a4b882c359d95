#include "terrain/RisingQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <utility>
#include <vector>

namespace {

// The queue gives the cells in the order of the binary heap it stands in for: height first (negative
// heights, -0 as 0, the largest floats), then index, with cells added between takes as the flood adds
// them, never below the last one taken.
TEST(RisingQueue, TakesCellsAsAHeapOfHeightAndIndexWould) {
    using Entry = std::pair<float, uint32_t>;
    const float big = std::numeric_limits<float>::max();
    struct Case {
        const char* name;
        std::vector<Entry> start;
        // After each take, these rise this much above the cell taken.
        std::vector<float> rises;
    };
    const std::vector<Case> cases = {
        {"signs and zeros",
         {{0.5f, 3}, {-0.0f, 9}, {0.0f, 2}, {-2.0f, 7}, {-0.25f, 1}, {big, 0}, {-big, 4}},
         {}},
        {"equal heights", {{1.0f, 8}, {1.0f, 3}, {1.0f, 5}, {0.5f, 9}, {1.0f, 0}}, {}},
        {"added while taking", {{-1.0f, 0}, {0.0f, 1}, {3.0f, 2}}, {0.0f, 0.25f, 2.0f, 1e-7f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RisingQueue queue;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
        std::vector<float> height(64);
        for (const Entry& e : c.start)
            queue.push(e.first, e.second), heap.push(e), height[e.second] = e.first;
        uint32_t next = 10;
        while (!heap.empty()) {
            ASSERT_FALSE(queue.empty());
            const uint32_t taken = queue.pop();
            EXPECT_EQ(taken, heap.top().second);
            heap.pop();
            for (float rise : c.rises)
                if (next < height.size()) {
                    const Entry e{height[taken] + rise, next++};
                    queue.push(e.first, e.second), heap.push(e), height[e.second] = e.first;
                }
        }
        EXPECT_TRUE(queue.empty());
    }
}

} // namespace
