#pragma once
// Elapsed time on the monotonic clock. One start is shared by all callers, so measurements must not nest.
#include <cstdint>

// Timer(true) starts a measurement and returns 0; Timer(false) returns the nanoseconds since the last start
// (since the clock's origin when nothing was started yet).
uint64_t Timer(bool start);
