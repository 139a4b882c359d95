/*
 * Measures elapsed time by keeping the steady clock's tick count in a static variable and
 * subtracting it later.
 */
#include "engine/Timer.h"

#include <chrono>
#include <ratio>

uint64_t Timer(bool start) {
    using Clock = std::chrono::steady_clock;
    using TicksToNanoseconds = std::ratio_divide<Clock::period, std::nano>;
    static uint64_t _start = 0;

    const uint64_t now = static_cast<uint64_t>(Clock::now().time_since_epoch().count());
    if (start) {
        _start = now;
        return 0;
    }
    // Multiplying before dividing keeps the precision that integer division would drop.
    return (now - _start) * TicksToNanoseconds::num / TicksToNanoseconds::den;
}
