#pragma once
// Float fields of equal size in one block. Each field starts at a different offset within a page,
// so that a pass reading the same cell of many fields does not map them all onto the same cache
// sets, as separate page-aligned allocations of a power-of-two size would.
#include <cstddef>
#include <vector>

class FieldBlock {
  public:
    // count fields of cells floats each, all zero.
    FieldBlock(size_t count, size_t cells);

    float* field(size_t k) { return storage_.data() + k * stride_; }
    // Gives the whole pages of field k back to the system, which the field then reads as zeros: a
    // large map's scratch fields need not stay resident while its results are made.
    void discard(size_t k);

  private:
    size_t cells_;
    size_t stride_;
    std::vector<float> storage_;
};
