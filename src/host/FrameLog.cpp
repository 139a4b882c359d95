/*
 * Formats timing lines for stderr, and prints nothing while disabled.
 */
#include "host/FrameLog.h"

#include <chrono>
#include <cstdio>

double FrameLog::now() {
    // A clock that is set back between two calls makes the duration computed from them negative.
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void FrameLog::input(double at) const {
    if (enabled_) {
        std::fprintf(stderr, "hillscape: input at %.3f ms\n", at);
    }
}

void FrameLog::actions(double began, double ended) const {
    if (enabled_) {
        // The end is logged as a duration: 1000.0 to 1012.5 prints 12.500 ms.
        std::fprintf(stderr, "hillscape: panel actions at %.3f ms took %.3f ms\n", began, ended - began);
    }
}

void FrameLog::frame(uint64_t number, double began, double presented) const {
    if (enabled_) {
        // The cast matches %llu on platforms where uint64_t is unsigned long.
        std::fprintf(stderr, "hillscape: frame %llu at %.3f ms presented after %.3f ms\n",
                     static_cast<unsigned long long>(number), began, presented - began);
    }
}

void FrameLog::total(uint64_t frames) const {
    if (enabled_) {
        std::fprintf(stderr, "hillscape: %llu frames drawn\n", static_cast<unsigned long long>(frames));
    }
}

void FrameLog::note(const std::string& text) const {
    if (enabled_) {
        std::fprintf(stderr, "hillscape: %s\n", text.c_str());
    }
}
