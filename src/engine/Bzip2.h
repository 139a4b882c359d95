#pragma once
// In-memory bzip2 decompression of compressed mesh files.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// Raised when libbz2 rejects the data, the stream ends before its end-of-stream mark, or the data
// would decompress to more than the caller allows.
class Bzip2Exception : public std::runtime_error {
  public:
    explicit Bzip2Exception(const char* reason = "BZ2_bzDecompress failed") : std::runtime_error(reason) {}
    const char* name() const { return "bzip2"; }
    const char* reason() const { return what(); }
};

// A few hundred bytes of bzip2 can stand for gigabytes; five times the largest grid mesh is plenty.
constexpr size_t kBunzip2DefaultLimit = size_t{256} << 20;

// The decompressed bytes of the first bzip2 stream in input; anything after its end is ignored.
// Data that decompresses to more than maxOutput bytes raises the exception once the limit is passed.
std::vector<uint8_t> bunzip2(std::span<const uint8_t> input, size_t maxOutput = kBunzip2DefaultLimit);
