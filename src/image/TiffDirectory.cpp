#include "image/TiffDirectory.h"

#include <cstring>
#include <unistd.h>

namespace {

constexpr uint16_t kStripOffsets = 273;
constexpr uint16_t kStripByteCounts = 279;
constexpr uint16_t kTileOffsets = 324;
constexpr uint16_t kTileByteCounts = 325;

// Reads the file's integers in the byte order its header names, within its bounds, from the bytes
// that `read(offset, out, count)` gives.
template <class Read> class Reader {
  public:
    Reader(Read read, uint64_t length, bool bigEndian)
        : read_(read), length_(length), bigEndian_(bigEndian) {}

    std::optional<uint64_t> at(uint64_t offset, unsigned width) const {
        uint8_t bytes[8];
        if (offset > length_ || length_ - offset < width || !read_(offset, bytes, width))
            return std::nullopt;
        uint64_t value = 0;
        for (unsigned k = 0; k < width; ++k) {
            const unsigned shift = 8 * (bigEndian_ ? width - 1 - k : k);
            value |= uint64_t{bytes[k]} << shift;
        }
        return value;
    }

  private:
    Read read_;
    uint64_t length_;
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
    const bool bigEndian = bytes[0] == 'M';
    const auto word = [&](size_t at) {
        return bigEndian ? uint16_t(bytes[at] << 8 | bytes[at + 1])
                         : uint16_t(bytes[at + 1] << 8 | bytes[at]);
    };
    if (word(2) == 42)
        return TiffVariant::classic;
    // BigTIFF: 8-byte offsets, and a reserved zero.
    if (word(2) == 43 && word(4) == 8 && word(6) == 0)
        return TiffVariant::big;
    return std::nullopt;
}

namespace {

template <class Read> std::optional<uint64_t> DirectoryCost(Read read, uint64_t length) {
    uint8_t header[8];
    if (length < sizeof header || !read(0, header, sizeof header))
        return std::nullopt;
    const std::optional<TiffVariant> variant = TiffHeaderVariant(header);
    if (!variant)
        return std::nullopt;
    const bool big = *variant == TiffVariant::big;
    const Reader<Read> reader(read, length, header[0] == 'M');
    const unsigned offsetWidth = big ? 8 : 4;
    const unsigned countWidth = big ? 8 : 2;
    const unsigned entryWidth = big ? 20 : 12;
    const std::optional<uint64_t> directory = reader.at(big ? 8 : 4, offsetWidth);
    const std::optional<uint64_t> entries = directory ? reader.at(*directory, countWidth) : std::nullopt;
    if (!entries || *entries > length / entryWidth)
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

} // namespace

std::optional<uint64_t> TiffDirectoryCost(std::span<const uint8_t> bytes) {
    return DirectoryCost(
        [bytes](uint64_t offset, uint8_t* out, size_t count) {
            std::memcpy(out, bytes.data() + offset, count);
            return true;
        },
        bytes.size());
}

std::optional<uint64_t> TiffDirectoryCost(int descriptor, uint64_t length) {
    return DirectoryCost(
        [descriptor](uint64_t offset, uint8_t* out, size_t count) {
            return ::pread(descriptor, out, count, static_cast<off_t>(offset)) == static_cast<ssize_t>(count);
        },
        length);
}

std::optional<std::string> TiffTagsRefusal(std::optional<uint64_t> cost, uint64_t length) {
    // A sound file's tags lie within it, side by side; only a hostile one points many tags at the
    // same bytes.
    constexpr uint64_t kAllowance = uint64_t{1} << 20;
    if (!cost || *cost <= length + kAllowance)
        return std::nullopt;
    return "its tags would take " + std::to_string(*cost >> 20) + " MB to read, far more than the file holds";
}
