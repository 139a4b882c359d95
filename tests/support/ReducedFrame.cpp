/*
 * Turns the current GL frame into a small image of block averages and measures how far two such
 * images lie apart. ReducedFrame needs a current context; CompareReducedFrames needs none, but
 * both its buffers must hold kReducedWidth * kReducedHeight * 3 bytes.
 */
#include "support/ReducedFrame.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>

std::vector<unsigned char> ReducedFrame() {
    std::vector<unsigned char> frame(static_cast<size_t>(kHeadlessWidth) * kHeadlessHeight * 3);
    // Rows must be packed without padding to match the buffer size and the index sums below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kHeadlessWidth, kHeadlessHeight, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
    std::vector<unsigned char> reduced(static_cast<size_t>(kReducedWidth) * kReducedHeight * 3);
    for (int y = 0; y < kReducedHeight; ++y) {
        for (int x = 0; x < kReducedWidth; ++x) {
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < kReduction; ++dy) {
                    for (int dx = 0; dx < kReduction; ++dx) {
                        int row = kHeadlessHeight - 1 - (y * kReduction + dy); // GL rows run bottom up
                        sum +=
                            frame[(static_cast<size_t>(row) * kHeadlessWidth + x * kReduction + dx) * 3 + c];
                    }
                }
                // The sum of 16 bytes is at most 4080, so the average fits a byte; the fraction is
                // cut off.
                reduced[(static_cast<size_t>(y) * kReducedWidth + x) * 3 + c] =
                    static_cast<unsigned char>(sum / (kReduction * kReduction));
            }
        }
    }
    return reduced;
}

FrameDifference CompareReducedFrames(const unsigned char* a, const unsigned char* b) {
    FrameDifference result;
    long total = 0;
    for (size_t pixel = 0; pixel < static_cast<size_t>(kReducedWidth) * kReducedHeight; ++pixel) {
        int largest = 0;
        // Channel differences of 10, 30 and 5 add 45 to the total but count as one far pixel,
        // since only the largest is tested.
        for (int c = 0; c < 3; ++c) {
            int difference = std::abs(a[pixel * 3 + c] - b[pixel * 3 + c]);
            total += difference;
            largest = std::max(largest, difference);
        }
        result.farPixels += largest > 24 ? 1 : 0;
    }
    result.mean = static_cast<double>(total) / (kReducedWidth * kReducedHeight * 3.0);
    return result;
}
