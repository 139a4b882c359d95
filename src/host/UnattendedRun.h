#pragma once
// HILLSCAPE_EXIT_AFTER_FRAMES=N makes an unattended run (the start-up benchmark): the viewer
// returns once N frames are presented, and alerts only go to stderr instead of waiting.
#include <cstdint>
#include <optional>

// N from the variable's text: a positive whole number in decimal digits, else nothing.
std::optional<uint64_t> ParseFrameCount(const char* text);

// N from the environment, read once. A value that is not a positive whole number is ignored,
// with one warning in the log.
std::optional<uint64_t> ExitAfterFrames();
