#include "terrain/VerifiedSamples.h"

#include "terrain/AtomicFile.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// "HSWB", rows, columns (little-endian 32-bit), then the samples row by row.
constexpr char kMagic[4] = {'H', 'S', 'W', 'B'};
constexpr size_t kHeaderSize = 12;

std::vector<uint8_t> Encode(const SampleBlock& block) {
    std::vector<uint8_t> bytes(kHeaderSize + block.samples.size() * sizeof(float));
    std::memcpy(bytes.data(), kMagic, 4);
    std::memcpy(bytes.data() + 4, &block.rows, 4);
    std::memcpy(bytes.data() + 8, &block.columns, 4);
    std::memcpy(bytes.data() + kHeaderSize, block.samples.data(), block.samples.size() * sizeof(float));
    return bytes;
}

std::optional<std::vector<uint8_t>> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    return std::vector<uint8_t>(s.begin(), s.end());
}

} // namespace

uint64_t ContentHash(const void* data, size_t length) {
    uint64_t hash = 0xcbf29ce484222325ull;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length; i++)
        hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    return hash;
}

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
    const std::string record = nlohmann::json{{"hash", HashText(ContentHash(bytes.data(), bytes.size()))},
                                              {"rows", block.rows},
                                              {"columns", block.columns}}
                                   .dump() +
                               "\n";
    AtomicFile side(path + ".json");
    side.write(record.data(), record.size());
    side.commit();
}

std::string RecordedHash(const std::string& path) {
    std::ifstream in(path + ".json");
    if (!in)
        return "";
    const nlohmann::json record = nlohmann::json::parse(in, nullptr, false);
    return record.is_object() && record.contains("hash") && record["hash"].is_string()
               ? record["hash"].get<std::string>()
               : "";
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
    if (bytes->size() != kHeaderSize + size_t(block.rows) * block.columns * sizeof(float))
        return refuse(path + " has the wrong length");
    block.samples.resize(size_t(block.rows) * block.columns);
    std::memcpy(block.samples.data(), bytes->data() + kHeaderSize, block.samples.size() * sizeof(float));
    return block;
}
