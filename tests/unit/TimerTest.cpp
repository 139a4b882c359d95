/*
 * Checks a timer that is started with Timer(true) and read with Timer(false), by enclosing each
 * call between two readings of steady_clock. The readings around the start travel in a bracket to
 * the later stops, which bound the elapsed nanoseconds from both sides.
 */
#include "engine/Timer.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

uint64_t Nanoseconds(Clock::duration duration) {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count());
}

// A stop read between two clock readings, measured from a start made between two others.
struct Bracket {
    Clock::time_point earliestStart;
    Clock::time_point latestStart;
};

Bracket StartTimer() {
    Bracket bracket;
    bracket.earliestStart = Clock::now();
    EXPECT_EQ(Timer(true), 0u);
    bracket.latestStart = Clock::now();
    return bracket;
}

uint64_t StopTimer(const Bracket& start) {
    const Clock::time_point earliestStop = Clock::now();
    const uint64_t elapsed = Timer(false);
    const Clock::time_point latestStop = Clock::now();
    // The shortest possible span runs from the latest start to the earliest stop, the longest from
    // the earliest start to the latest stop. A thread held up between the calls only widens the
    // bounds.
    EXPECT_GE(elapsed, Nanoseconds(earliestStop - start.latestStart));
    EXPECT_LE(elapsed, Nanoseconds(latestStop - start.earliestStart));
    return elapsed;
}

} // namespace

TEST(Timer, StopsMeasureFromTheSameStart) {
    const Bracket start = StartTimer();
    const uint64_t first = StopTimer(start);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const uint64_t second = StopTimer(start);
    EXPECT_GT(second, first);
}

TEST(Timer, StartReplacesTheEarlierStart) {
    const Bracket earlier = StartTimer();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const Bracket later = StartTimer();
    const uint64_t elapsed = StopTimer(later);
    // Counted from the later start, the reading lacks at least the 2 ms slept since the earlier
    // one, so the strict comparison holds.
    EXPECT_LT(elapsed, Nanoseconds(Clock::now() - earlier.latestStart));
}

TEST(Timer, StopBeforeAnyStartMeasuresFromTheClockOrigin) {
    // A fresh process, so no test before this one has started the timer.
    EXPECT_EXIT(
        {
            const uint64_t earliest = Nanoseconds(Clock::now().time_since_epoch());
            const uint64_t elapsed = Timer(false);
            const uint64_t latest = Nanoseconds(Clock::now().time_since_epoch());
            std::exit(earliest <= elapsed && elapsed <= latest ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}
