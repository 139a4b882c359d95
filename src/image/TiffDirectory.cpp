#include "image/TiffDirectory.h"

#include <cstring>

namespace {

constexpr uint16_t kStripOffsets = 273;
constexpr uint16_t kStripByteCounts = 279;
constexpr uint16_t kTileOffsets = 324;
constexpr uint16_t kTileByteCounts = 325;

// Reads the file's integers in the byte order its header names, within its bounds.
class Reader {
  public:
    Reader(std::span<const uint8_t> bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    std::optional<uint64_t> at(uint64_t offset, unsigned width) const {
        if (offset > bytes_.size() || bytes_.size() - offset < width)
            return std::nullopt;
        uint64_t value = 0;
        for (unsigned k = 0; k < width; ++k) {
            const unsigned shift = 8 * (bigEndian_ ? width - 1 - k : k);
            value |= uint64_t{bytes_[offset + k]} << shift;
        }
        return value;
    }

  private:
    std::span<const uint8_t> bytes_;
    bool bigEndian_;
};

// Bytes per value of each field type; 0 for types libtiff skips.
unsigned TypeSize(uint64_t type) {
    static constexpr unsigned sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
    return type < std::size(sizes) ? sizes[type] : 0;
}

bool IsStripOrTileArray(uint64_t tag) {
    return tag == kStripOffsets || tag == kStripByteCounts || tag == kTileOffsets || tag == kTileByteCounts;
}

} // namespace

std::optional<TiffVariant> TiffHeaderVariant(std::span<const uint8_t> bytes) {
    if (bytes.size() < 8 || !((bytes[0] == 'I' && bytes[1] == 'I') || (bytes[0] == 'M' && bytes[1] == 'M')))
        return std::nullopt;
    const Reader reader(bytes, bytes[0] == 'M');
    const uint64_t version = *reader.at(2, 2);
    if (version == 42)
        return TiffVariant::classic;
    // BigTIFF: 8-byte offsets, and a reserved zero.
    if (version == 43 && reader.at(4, 2) == 8 && reader.at(6, 2) == 0)
        return TiffVariant::big;
    return std::nullopt;
}

std::optional<uint64_t> TiffDirectoryCost(std::span<const uint8_t> bytes) {
    const std::optional<TiffVariant> variant = TiffHeaderVariant(bytes);
    if (!variant)
        return std::nullopt;
    const bool big = *variant == TiffVariant::big;
    const Reader reader(bytes, bytes[0] == 'M');
    const unsigned offsetWidth = big ? 8 : 4;
    const unsigned countWidth = big ? 8 : 2;
    const unsigned entryWidth = big ? 20 : 12;
    const std::optional<uint64_t> directory = reader.at(big ? 8 : 4, offsetWidth);
    const std::optional<uint64_t> entries = directory ? reader.at(*directory, countWidth) : std::nullopt;
    if (!entries || *entries > bytes.size() / entryWidth)
        return std::nullopt;
    uint64_t cost = 0;
    for (uint64_t k = 0; k < *entries; ++k) {
        const uint64_t entry = *directory + countWidth + k * entryWidth;
        const std::optional<uint64_t> tag = reader.at(entry, 2);
        const std::optional<uint64_t> type = reader.at(entry + 2, 2);
        const std::optional<uint64_t> count = reader.at(entry + 4, offsetWidth);
        if (!tag || !type || !count)
            return std::nullopt;
        const unsigned size = IsStripOrTileArray(*tag) ? 8 : TypeSize(*type);
        // A count no file could hold costs more than any bound: saturate rather than wrap.
        const uint64_t bytesOfEntry = *count > UINT64_MAX / 8 ? UINT64_MAX : *count * size;
        // Values that fit the entry's own field are read from it, at no cost.
        if (bytesOfEntry > offsetWidth)
            cost = bytesOfEntry > UINT64_MAX - cost ? UINT64_MAX : cost + bytesOfEntry;
    }
    return cost;
}
