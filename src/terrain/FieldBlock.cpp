/*
 * Places equal fields at a fixed stride in one zeroed vector and can return a field's inner pages
 * to the kernel.
 */
#include "terrain/FieldBlock.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>

namespace {
constexpr size_t kPageBytes = 4096;
constexpr size_t kPageFloats = kPageBytes / sizeof(float);
constexpr size_t kLineFloats = 64 / sizeof(float);
} // namespace

FieldBlock::FieldBlock(size_t count, size_t cells) : cells_(cells) {
    // Whole pages per field plus a skew of whole cache lines that spreads the starts over a page.
    const size_t pages = (cells + kPageFloats - 1) / kPageFloats * kPageFloats;
    // With 17 fields, 1024 / 17 gives 60 floats, rounded down to 48, so each field starts 192
    // bytes further into its page.
    const size_t skew =
        std::max<size_t>(1, kPageFloats / std::max<size_t>(count, 1) / kLineFloats) * kLineFloats;
    stride_ = pages + skew;
    storage_.assign(stride_ * count, 0.0f);
}

void FieldBlock::discard(size_t k) {
    const auto begin = reinterpret_cast<uintptr_t>(field(k));
    const uintptr_t end = begin + cells_ * sizeof(float);
    // Start rounds up and end rounds down, so a page shared with a neighbouring field keeps its
    // values.
    const uintptr_t firstPage = (begin + kPageBytes - 1) / kPageBytes * kPageBytes;
    const uintptr_t lastPage = end / kPageBytes * kPageBytes;
    if (firstPage < lastPage) {
        madvise(reinterpret_cast<void*>(firstPage), lastPage - firstPage, MADV_DONTNEED);
    }
}
