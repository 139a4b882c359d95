// Erosion when threads cannot start: this binary puts its own pthread_create in front of the C
// library's (std::thread and oneTBB both call it). It fails with EAGAIN, as when memory for stacks or
// the limit of processes runs out, while a given number of threads it started are still alive, or
// once a given number of starts have been made (the limit reached by others meanwhile). Each case runs
// in a fresh process, whose oneTBB has started no worker yet.
#include "terrain/BackgroundErosion.h"
#include "terrain/Erosion.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {
std::atomic<int> threadsLeft{INT_MAX};
std::atomic<int> startsLeft{INT_MAX};

struct Start {
    void* (*routine)(void*);
    void* argument;
};

// The thread's own routine, then its place given back.
void* RunAndGiveBack(void* start) {
    const std::unique_ptr<Start> own(static_cast<Start*>(start));
    void* result = own->routine(own->argument);
    threadsLeft.fetch_add(1);
    return result;
}
} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (startsLeft.fetch_sub(1) <= 0) {
        startsLeft.fetch_add(1);
        return EAGAIN;
    }
    if (threadsLeft.fetch_sub(1) <= 0) {
        threadsLeft.fetch_add(1);
        return EAGAIN;
    }
    const int error = create(thread, attributes, RunAndGiveBack, new Start{routine, argument});
    if (error != 0)
        threadsLeft.fetch_add(1);
    return error;
}

namespace {

struct Map {
    std::vector<float> heights;
    uint16_t size;
};

Map Ridges(uint16_t size) {
    Map map{std::vector<float>(size_t{size} * size), size};
    for (size_t i = 0; i < map.heights.size(); ++i)
        map.heights[i] = 0.5f + 0.4f * std::sin(0.37f * float(i % size)) * std::cos(0.23f * float(i / size));
    return map;
}

ErosionSettings Hydraulic() {
    ErosionSettings settings;
    settings.hydraulic = true;
    settings.thermal = true;
    settings.steps = 4;
    return settings;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The map eroded with the limit set to `allowed`, then again with no limit: exits 0 when both give
// the same bits.
template <class Erode> [[noreturn]] void ErodeUnderLimit(std::atomic<int>& limit, int allowed, Erode erode) {
    const Map map = Ridges(64);
    limit = allowed;
    const std::vector<float> limited = erode(map);
    limit += INT_MAX / 2;
    const std::vector<float> free = erode(map);
    std::exit(!limited.empty() && SameBits(limited, free) ? 0 : 1);
}

template <class Erode> [[noreturn]] void ErodeWithThreadsLeft(int allowed, Erode erode) {
    ErodeUnderLimit(threadsLeft, allowed, erode);
}

std::vector<float> ErodeOnFourThreads(const Map& map) {
    const auto eroded = ErodeHeightMap(map.heights, map.size, Hydraulic(), 4);
    return eroded ? eroded->heights : std::vector<float>();
}

class ThreadFailure : public testing::TestWithParam<int> {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(ThreadFailure, ErosionGivesTheSameMapOnTheThreadsThatStart) {
    EXPECT_EXIT(ErodeWithThreadsLeft(GetParam(), ErodeOnFourThreads), testing::ExitedWithCode(0), "");
}

// The limit reached after the run's first threads started, wherever the next start is made: oneTBB
// starts some of its workers from its workers, where a failure ended the process (4 starts, then none).
TEST_P(ThreadFailure, ErosionOutlivesALimitReachedAfterItsFirstThreads) {
    EXPECT_EXIT(ErodeUnderLimit(startsLeft, GetParam(), ErodeOnFourThreads), testing::ExitedWithCode(0), "");
}

// With no thread for the run itself, it is done on the caller's thread before start returns.
TEST_P(ThreadFailure, BackgroundErosionRunsWhereItCan) {
    EXPECT_EXIT(ErodeWithThreadsLeft(GetParam(),
                                     [](const Map& map) {
                                         BackgroundErosion erosion;
                                         erosion.start(map.heights, map.size, Hydraulic(), 4);
                                         const auto deadline =
                                             std::chrono::steady_clock::now() + std::chrono::minutes(2);
                                         while (std::chrono::steady_clock::now() < deadline) {
                                             if (auto result = erosion.takeResult())
                                                 return result->heights;
                                             std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                         }
                                         return std::vector<float>();
                                     }),
                testing::ExitedWithCode(0), "");
}

// None, one (the background run's own), and a few: fewer than the run asks for, or as many.
INSTANTIATE_TEST_SUITE_P(ThreadsLeft, ThreadFailure, testing::Values(0, 1, 2, 3, 4, 5));

} // namespace
