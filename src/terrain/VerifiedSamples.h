#pragma once
// A block of float samples written by one job and read by the next, with a JSON file beside it
// ("PATH.json") holding its hash, size and lowest and highest sample (so a world's height range is
// found without reading its tiles). Both are written atomically, the block first, so a job killed at
// any moment leaves either the old complete pair or none; a block whose hash or range does not match
// is treated as missing and made again.
#include "terrain/HeightMapExport.h"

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
// The lowest and highest sample recorded beside the block; otherwise why not (in problem).
std::optional<HeightRange> RecordedRange(const std::string& path, std::string* problem = nullptr);

// The outer rows and columns of a block of rows x columns samples, read alone (the hash is not
// checked: that needs the whole block).
struct BlockEdges {
    std::vector<float> top, bottom, left, right;
};
std::optional<BlockEdges> ReadBlockEdges(const std::string& path, uint32_t rows, uint32_t columns,
                                         std::string* problem = nullptr);
