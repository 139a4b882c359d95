#pragma once
// A block of float samples written by one job and read by the next, with a JSON file beside it
// ("PATH.json") holding its hash. Both are written atomically, the block first, so a job killed at
// any moment leaves either the old complete pair or none; a block whose hash does not match is
// treated as missing and made again.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SampleBlock {
    uint32_t rows = 0;
    uint32_t columns = 0;
    std::vector<float> samples;
};

// FNV-1a, 64 bits, of the bytes.
uint64_t ContentHash(const void* data, size_t length);
std::string HashText(uint64_t hash);
// The hash of a whole file; empty when it cannot be read.
std::string FileHash(const std::string& path);

void WriteSampleBlock(const std::string& path, const SampleBlock& block);
// The block when it is present and its hash matches; otherwise why not (in problem).
std::optional<SampleBlock> ReadSampleBlock(const std::string& path, std::string* problem = nullptr);
// The hash recorded beside the block, when there is one.
std::string RecordedHash(const std::string& path);
