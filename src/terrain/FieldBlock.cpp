#include "terrain/FieldBlock.h"

#include <algorithm>

namespace {
constexpr size_t kPageFloats = 4096 / sizeof(float);
constexpr size_t kLineFloats = 64 / sizeof(float);
} // namespace

FieldBlock::FieldBlock(size_t count, size_t cells) {
    // Whole pages per field plus a skew of whole cache lines that spreads the starts over a page.
    const size_t pages = (cells + kPageFloats - 1) / kPageFloats * kPageFloats;
    const size_t skew =
        std::max<size_t>(1, kPageFloats / std::max<size_t>(count, 1) / kLineFloats) * kLineFloats;
    stride_ = pages + skew;
    storage_.assign(stride_ * count, 0.0f);
}
