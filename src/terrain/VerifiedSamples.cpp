/*
 * Stores blocks of floats in a small binary format and gives a whole block back only when the JSON
 * record beside it agrees with its bytes. Writing encodes the block, commits it, then commits a
 * record of its hash and range; reading checks hash, header, length and range in that order. The
 * cheaper readers check less: some look at the record alone, and the edge reader looks at the
 * block's header, length and outer samples without the record. A failed read comes back as an
 * empty optional or string, not as an exception.
 */
#include "terrain/VerifiedSamples.h"

#include "terrain/AtomicFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// "HSWB", rows, columns (little-endian 32-bit), then the samples row by row.
constexpr char kMagic[4] = {'H', 'S', 'W', 'B'};
// Four bytes of magic and two 4-byte counts, at offsets 0, 4 and 8.
constexpr size_t kHeaderSize = 12;

// Counts and samples are copied as they lie in memory, so the little-endian layout relies on a
// little-endian machine. The length follows from samples alone, which must therefore hold rows x
// columns values or the block is refused when read. A 2 x 3 block takes 12 + 6 * 4 = 36 bytes.
std::vector<uint8_t> Encode(const SampleBlock& block) {
    std::vector<uint8_t> bytes(kHeaderSize + block.samples.size() * sizeof(float));
    std::memcpy(bytes.data(), kMagic, 4);
    std::memcpy(bytes.data() + 4, &block.rows, 4);
    std::memcpy(bytes.data() + 8, &block.columns, 4);
    std::memcpy(bytes.data() + kHeaderSize, block.samples.data(), block.samples.size() * sizeof(float));
    return bytes;
}

// Empty only when the file cannot be opened; a file of no bytes gives an empty vector.
std::optional<std::vector<uint8_t>> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    return std::vector<uint8_t>(s.begin(), s.end());
}

// The writer and the reader both take the range from here, so equal samples give equal ranges. No
// samples give the default range, as there would be no element to dereference.
HeightRange RangeOf(const std::vector<float>& samples) {
    if (samples.empty())
        return {};
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    return {*low, *high};
}

std::optional<nlohmann::json> ReadRecord(const std::string& path) {
    std::ifstream in(path + ".json");
    if (!in)
        return std::nullopt;
    // With exceptions turned off, malformed text gives a discarded value, which is no object and
    // so is refused by the next test.
    nlohmann::json record = nlohmann::json::parse(in, nullptr, false);
    if (!record.is_object())
        return std::nullopt;
    return record;
}

} // namespace

// The multiplication wraps modulo 2^64, which is part of the hash. A length of zero returns the
// starting value.
uint64_t ContentHash(const void* data, size_t length) {
    uint64_t hash = 0xcbf29ce484222325ull;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length; i++)
        hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    return hash;
}

// Padded to 16 digits, so hashes can be compared as text: 255 becomes 00000000000000ff. The 17th
// character is the terminator.
std::string HashText(uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string FileHash(const std::string& path) {
    const std::optional<std::vector<uint8_t>> bytes = ReadWhole(path);
    return bytes ? HashText(ContentHash(bytes->data(), bytes->size())) : "";
}

void WriteSampleBlock(const std::string& path, const SampleBlock& block) {
    const std::vector<uint8_t> bytes = Encode(block);
    AtomicFile data(path);
    data.write(bytes.data(), bytes.size());
    data.commit();
    const HeightRange range = RangeOf(block.samples);
    // The hash covers the encoded bytes, header included, so a changed row or column count is
    // noticed as well as a changed sample.
    const std::string record = nlohmann::json{{"hash", HashText(ContentHash(bytes.data(), bytes.size()))},
                                              {"rows", block.rows},
                                              {"columns", block.columns},
                                              {"min", range.min},
                                              {"max", range.max}}
                                   .dump() +
                               "\n";
    AtomicFile side(path + ".json");
    side.write(record.data(), record.size());
    side.commit();
}

std::string RecordedHash(const std::string& path) {
    const std::optional<nlohmann::json> record = ReadRecord(path);
    // The record is const, and a const lookup of an absent key is undefined in nlohmann::json, so
    // contains() has to come first.
    return record && record->contains("hash") && (*record)["hash"].is_string()
               ? (*record)["hash"].get<std::string>()
               : "";
}

std::optional<HeightRange> RecordedRange(const std::string& path, std::string* problem) {
    const std::optional<nlohmann::json> record = ReadRecord(path);
    // Dereferences record, so it may only be called after record has been tested, as the order of
    // the condition below ensures.
    const auto number = [&](const char* key) { return record->contains(key) && (*record)[key].is_number(); };
    if (!record || !number("min") || !number("max")) {
        if (problem != nullptr)
            *problem = record ? "recorded without a height range (" + path + ".json)"
                              : "missing (" + path + ".json)";
        return std::nullopt;
    }
    return HeightRange{(*record)["min"].get<float>(), (*record)["max"].get<float>()};
}

std::optional<BlockEdges> ReadBlockEdges(const std::string& path, uint32_t rows, uint32_t columns,
                                         std::string* problem) {
    const auto refuse = [&](const std::string& why) -> std::optional<BlockEdges> {
        if (problem != nullptr)
            *problem = why;
        return std::nullopt;
    };
    // Unbuffered, so that reading a sample reads those four bytes alone.
    std::ifstream in;
    // Set before open(), because some standard libraries ignore the call once a file is open.
    in.rdbuf()->pubsetbuf(nullptr, 0);
    in.open(path, std::ios::binary);
    if (!in)
        return refuse("missing (" + path + ")");
    const auto readAt = [&](void* data, uint64_t length, uint64_t offset) {
        in.seekg(static_cast<std::streamoff>(offset));
        in.read(static_cast<char*>(data), static_cast<std::streamsize>(length));
        return bool(in);
    };
    char header[kHeaderSize];
    uint32_t size[2];
    if (!readAt(header, kHeaderSize, 0) || std::memcmp(header, kMagic, 4) != 0)
        return refuse(path + " is not a block of samples");
    std::memcpy(size, header + 4, sizeof size);
    const uint64_t rowBytes = uint64_t{columns} * sizeof(float);
    std::error_code noLength;
    // Zero rows must be refused here, since rows - 1 below would wrap. When file_size fails it
    // returns the largest value, which fails the comparison too.
    if (size[0] != rows || size[1] != columns || rows == 0 || columns == 0 ||
        std::filesystem::file_size(path, noLength) != kHeaderSize + rows * rowBytes)
        return refuse(path + " is not " + std::to_string(rows) + " x " + std::to_string(columns) +
                      " samples");
    BlockEdges edges{std::vector<float>(columns), std::vector<float>(columns), std::vector<float>(rows),
                     std::vector<float>(rows)};
    // For 3 x 3 samples a row is 12 bytes: the top row starts at 12, the bottom one at 12 + 2 * 12
    // = 36, and the right sample of row 1 is at 24 + 12 - 4 = 32. Corner samples are read twice,
    // once for each edge they belong to.
    bool read = readAt(edges.top.data(), rowBytes, kHeaderSize) &&
                readAt(edges.bottom.data(), rowBytes, kHeaderSize + (rows - 1) * rowBytes);
    for (uint32_t r = 0; r < rows && read; r++) {
        const uint64_t row = kHeaderSize + r * rowBytes;
        read = readAt(&edges.left[r], sizeof(float), row) &&
               readAt(&edges.right[r], sizeof(float), row + rowBytes - sizeof(float));
    }
    if (!read)
        return refuse("unreadable (" + path + ")");
    return edges;
}

std::optional<SampleBlock> ReadSampleBlock(const std::string& path, std::string* problem) {
    const auto refuse = [&](const std::string& why) -> std::optional<SampleBlock> {
        if (problem != nullptr)
            *problem = why;
        return std::nullopt;
    };
    const std::optional<std::vector<uint8_t>> bytes = ReadWhole(path);
    if (!bytes)
        return refuse("missing (" + path + ")");
    const std::string recorded = RecordedHash(path);
    if (recorded.empty())
        return refuse("no hash recorded beside " + path);
    if (recorded != HashText(ContentHash(bytes->data(), bytes->size())))
        return refuse(path + " does not match the hash recorded beside it");
    SampleBlock block;
    if (bytes->size() < kHeaderSize || std::memcmp(bytes->data(), kMagic, 4) != 0)
        return refuse(path + " is not a block of samples");
    std::memcpy(&block.rows, bytes->data() + 4, 4);
    std::memcpy(&block.columns, bytes->data() + 8, 4);
    // Widened before multiplying, so large counts do not wrap at 32 bits. The check also has to
    // precede the copy below, which takes its length from the header's counts.
    if (bytes->size() != kHeaderSize + size_t(block.rows) * block.columns * sizeof(float))
        return refuse(path + " has the wrong length");
    block.samples.resize(size_t(block.rows) * block.columns);
    std::memcpy(block.samples.data(), bytes->data() + kHeaderSize, block.samples.size() * sizeof(float));
    // RecordedRange has already put its reason in problem, so refuse is not called here.
    const std::optional<HeightRange> range = RecordedRange(path, problem);
    if (!range)
        return std::nullopt;
    const HeightRange actual = RangeOf(block.samples);
    // Exact comparison works because a float written to JSON as a double and narrowed again comes
    // back unchanged.
    if (range->min != actual.min || range->max != actual.max)
        return refuse(path + " does not match the height range recorded beside it");
    return block;
}
