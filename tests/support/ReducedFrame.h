#pragma once
// Frames compared as the golden-image test compares them: read back from GL, reduced by averaging
// 4 x 4 blocks, and measured by the mean absolute difference per channel and the pixels that differ
// by more than 24 levels in some channel.
#include "support/HeadlessContext.h"

#include <vector>

constexpr int kReduction = 4;
constexpr int kReducedWidth = kHeadlessWidth / kReduction;
constexpr int kReducedHeight = kHeadlessHeight / kReduction;

// The current frame as RGB rows, top row first, reduced.
std::vector<unsigned char> ReducedFrame();

struct FrameDifference {
    double mean = 0.0; // levels per channel
    int farPixels = 0; // pixels off by more than 24 levels in some channel
    double farPercent() const { return 100.0 * farPixels / (kReducedWidth * kReducedHeight); }
    // Mean at most 3 levels and at most 1 % of the pixels far off.
    bool withinTolerance() const { return mean <= 3.0 && farPixels <= kReducedWidth * kReducedHeight / 100; }
};

FrameDifference CompareReducedFrames(const unsigned char* a, const unsigned char* b);
