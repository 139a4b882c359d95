#pragma once
// When enabled (HILLSCAPE_FRAME_LOG set in the environment), a line on stderr for every presented frame,
// every run of the panel's actions and every click or key, each stamped with the wall clock in milliseconds
// (the clock `date +%s%N` reads), so that a script can time what a user sees.
#include <cstdint>
#include <string>

class FrameLog {
  public:
    explicit FrameLog(bool enabled) : enabled_(enabled) {}

    // Milliseconds of the wall clock.
    static double now();
    void input(double at) const;
    void actions(double began, double ended) const;
    void frame(uint64_t number, double began, double presented) const;
    void total(uint64_t frames) const;
    // Any other line of the log, prefixed like the rest.
    void note(const std::string& text) const;

  private:
    bool enabled_;
};
