#pragma once
// In-memory bzip2 decompression of compressed mesh files.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// Raised when libbz2 rejects the data or the stream ends before its end-of-stream mark.
class Bzip2Exception : public std::runtime_error {
  public:
    Bzip2Exception() : std::runtime_error("BZ2_bzDecompress failed") {}
    const char* name() const { return "bzip2"; }
    const char* reason() const { return what(); }
};

// The decompressed bytes of the first bzip2 stream in input; anything after its end is ignored.
std::vector<uint8_t> bunzip2(std::span<const uint8_t> input);
