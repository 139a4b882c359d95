// bunzip2 on any bytes: the decompressed data or its exception, never more than the bound.
#include "engine/Bzip2.h"

#include <cstddef>
#include <cstdint>

namespace {
// Small, so that a bomb is stopped quickly; the bound's check is what is under test.
constexpr size_t kFuzzOutputLimit = 1 << 20;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        std::vector<uint8_t> result = bunzip2({data, size}, kFuzzOutputLimit);
        if (result.size() > kFuzzOutputLimit) {
            __builtin_trap();
        }
    } catch (const Bzip2Exception&) {
    }
    return 0;
}
