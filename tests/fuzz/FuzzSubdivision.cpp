// Subdivision parameters from any bytes: a source side (a power of two up to 1024), steps limited so
// that the result is at most 1024 a side, h, f, the seed and the samples.
#include "terrain/Subdivision.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
class Bytes {
  public:
    Bytes(const uint8_t* data, size_t size) : data(data), size(size) {}
    template <typename T> T take() {
        T value{};
        size_t length = size < sizeof(T) ? size : sizeof(T);
        std::memcpy(&value, data, length);
        data += length;
        size -= length;
        return value;
    }
    bool empty() const { return size == 0; }

  private:
    const uint8_t* data;
    size_t size;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes bytes(data, size);
    const int levels = bytes.take<uint8_t>() % 11;
    const uint16_t side = static_cast<uint16_t>(1u << levels);
    const uint8_t steps = static_cast<uint8_t>(bytes.take<uint8_t>() % (11 - levels));
    const float h = bytes.take<float>();
    const float f = bytes.take<float>();
    int32_t seed = bytes.take<int32_t>();
    std::vector<float> source(size_t{side} * side);
    for (size_t i = 0; i < source.size() && !bytes.empty(); ++i) {
        source[i] = bytes.take<uint8_t>() / 255.0f;
    }
    SubdividedHeightMap map = SubdivideHeightMap(source, side, steps, h, f, &seed);
    const size_t n = size_t{side} << steps;
    if (map.size != n || map.samples.size() != n * n) {
        __builtin_trap();
    }
    // The source samples keep their places exactly.
    for (size_t r = 0; r < side; ++r) {
        for (size_t c = 0; c < side; ++c) {
            if (map.samples[(r << steps) * n + (c << steps)] != source[r * side + c]) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
