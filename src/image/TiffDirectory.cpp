#include "image/TiffDirectory.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include <unistd.h>

namespace {

constexpr uint16_t kStripOffsets = 273;
constexpr uint16_t kStripByteCounts = 279;
constexpr uint16_t kTileOffsets = 324;
constexpr uint16_t kTileByteCounts = 325;
constexpr uint16_t kSubDirectories = 330;

// Entries read at once: a directory of the most entries is read in a few calls, never all at once.
constexpr uint64_t kEntriesAtOnce = 4096;

// An integer of the given width in the byte order the file's header names.
uint64_t Decode(const uint8_t* bytes, unsigned width, bool bigEndian) {
    uint64_t value = 0;
    for (unsigned k = 0; k < width; ++k) {
        const unsigned shift = 8 * (bigEndian ? width - 1 - k : k);
        value |= uint64_t{bytes[k]} << shift;
    }
    return value;
}

// Bytes per value of each field type; 0 for types libtiff skips.
unsigned TypeSize(uint64_t type) {
    static constexpr unsigned sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
    return type < std::size(sizes) ? sizes[type] : 0;
}

bool IsStripOrTileArray(uint64_t tag) {
    return tag == kStripOffsets || tag == kStripByteCounts || tag == kTileOffsets || tag == kTileByteCounts;
}

// Bytes per offset of a sub-directory field of the type (LONG, IFD, LONG8, IFD8), as libtiff takes
// them; 0 for any other type, which libtiff refuses for this tag.
unsigned SubDirectoryOffsetSize(uint64_t type) {
    return type == 4 || type == 13 ? 4 : type == 16 || type == 18 ? 8 : 0;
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

// Walks the directories of a file whose bytes `read(offset, out, count)` gives, within its length.
template <class Read> class DirectoryWalk {
  public:
    DirectoryWalk(Read read, uint64_t length, TiffVariant variant, bool bigEndian)
        : read_(read), length_(length), big_(variant == TiffVariant::big), bigEndian_(bigEndian) {}

    std::optional<uint64_t> at(uint64_t offset, unsigned width) const {
        uint8_t bytes[8];
        if (!fetch(offset, bytes, width))
            return std::nullopt;
        return Decode(bytes, width, bigEndian_);
    }

    // Where one directory leads: the next in its chain (0 at the end) and its sub-directories.
    struct Links {
        uint64_t next = 0;
        std::vector<uint64_t> below;
    };

    // Adds the cost of the directory at `offset` to `cost` and gives where it leads, or nothing when
    // the directory cannot be walked.
    std::optional<Links> directory(uint64_t offset, uint64_t& cost) const {
        const std::optional<uint64_t> entries = at(offset, countWidth());
        const uint64_t first = offset + countWidth();
        if (!entries || first > length_ || *entries > (length_ - first) / entryWidth())
            return std::nullopt;
        Links links;
        std::vector<uint8_t> block(std::min(*entries, kEntriesAtOnce) * entryWidth());
        for (uint64_t done = 0; done < *entries;) {
            const uint64_t now = std::min(*entries - done, kEntriesAtOnce);
            if (!fetch(first + done * entryWidth(), block.data(), now * entryWidth()))
                return std::nullopt;
            for (uint64_t k = 0; k < now; ++k) {
                const uint8_t* entry = block.data() + k * entryWidth();
                cost = Saturated(cost, entryCost(entry));
                if (Decode(entry, 2, bigEndian_) == kSubDirectories)
                    addSubDirectories(entry, links.below);
            }
            done += now;
        }
        const std::optional<uint64_t> next = at(first + *entries * entryWidth(), offsetWidth());
        if (!next)
            return std::nullopt;
        links.next = *next;
        return links;
    }

    unsigned offsetWidth() const { return big_ ? 8 : 4; }

  private:
    unsigned countWidth() const { return big_ ? 8 : 2; }
    unsigned entryWidth() const { return big_ ? 20 : 12; }

    bool fetch(uint64_t offset, uint8_t* out, uint64_t count) const {
        return offset <= length_ && length_ - offset >= count && read_(offset, out, count);
    }

    static uint64_t Saturated(uint64_t sum, uint64_t more) {
        return more > UINT64_MAX - sum ? UINT64_MAX : sum + more;
    }

    uint64_t entryCost(const uint8_t* entry) const {
        const uint64_t tag = Decode(entry, 2, bigEndian_);
        const uint64_t type = Decode(entry + 2, 2, bigEndian_);
        const uint64_t count = Decode(entry + 4, offsetWidth(), bigEndian_);
        const unsigned size = IsStripOrTileArray(tag) ? 8 : TypeSize(type);
        // A count no file could hold costs more than any bound: saturate rather than wrap.
        const uint64_t bytes = count > UINT64_MAX / 8 ? UINT64_MAX : count * size;
        // Values that fit the entry's own field are read from it, at no cost.
        return bytes > offsetWidth() ? bytes : 0;
    }

    // Appends the offsets a sub-directory entry holds, in the entry itself or where it points; at most
    // one more than the longest chain walked, which is enough to refuse a longer one.
    void addSubDirectories(const uint8_t* entry, std::vector<uint64_t>& below) const {
        const unsigned size = SubDirectoryOffsetSize(Decode(entry + 2, 2, bigEndian_));
        const uint64_t count =
            std::min<uint64_t>(Decode(entry + 4, offsetWidth(), bigEndian_), kLargestTiffDirectoryChain + 1);
        if (size == 0 || count == 0)
            return;
        const uint8_t* field = entry + 4 + offsetWidth();
        std::vector<uint8_t> values(count * size);
        if (count * size <= offsetWidth())
            std::memcpy(values.data(), field, values.size());
        else if (!fetch(Decode(field, offsetWidth(), bigEndian_), values.data(), values.size()))
            return;
        for (uint64_t k = 0; k < count; ++k)
            below.push_back(Decode(values.data() + k * size, size, bigEndian_));
    }

    Read read_;
    uint64_t length_;
    bool big_;
    bool bigEndian_;
};

template <class Read> std::optional<TiffTagCost> ChainCost(Read read, uint64_t length) {
    uint8_t header[8];
    if (length < sizeof header || !read(0, header, sizeof header))
        return std::nullopt;
    const std::optional<TiffVariant> variant = TiffHeaderVariant(header);
    if (!variant)
        return std::nullopt;
    const DirectoryWalk<Read> walk(read, length, *variant, header[0] == 'M');
    TiffTagCost cost;
    // Directories still to walk: the chains' next ones and every sub-directory, all in one count. A
    // directory seen before closes a loop, which libtiff stops at too.
    std::vector<uint64_t> pending;
    std::unordered_set<uint64_t> seen;
    const auto reach = [&](uint64_t offset) {
        if (offset != 0 && seen.insert(offset).second)
            pending.push_back(offset);
    };
    if (const std::optional<uint64_t> first =
            walk.at(*variant == TiffVariant::big ? 8 : 4, walk.offsetWidth()))
        reach(*first);
    while (!pending.empty()) {
        if (cost.directories == kLargestTiffDirectoryChain) {
            ++cost.directories;
            break;
        }
        const uint64_t offset = pending.back();
        pending.pop_back();
        const auto links = walk.directory(offset, cost.bytes);
        if (!links && cost.directories == 0)
            return std::nullopt;
        ++cost.directories;
        if (!links)
            continue;
        for (const uint64_t below : links->below)
            reach(below);
        reach(links->next);
    }
    if (cost.directories == 0)
        return std::nullopt;
    return cost;
}

} // namespace

std::optional<TiffTagCost> TiffTagCostOf(std::span<const uint8_t> bytes) {
    return ChainCost(
        [bytes](uint64_t offset, uint8_t* out, size_t count) {
            std::memcpy(out, bytes.data() + offset, count);
            return true;
        },
        bytes.size());
}

std::optional<TiffTagCost> TiffTagCostOf(int descriptor, uint64_t length) {
    return ChainCost(
        [descriptor](uint64_t offset, uint8_t* out, size_t count) {
            return ::pread(descriptor, out, count, static_cast<off_t>(offset)) == static_cast<ssize_t>(count);
        },
        length);
}

std::optional<std::string> TiffTagsRefusal(std::optional<TiffTagCost> cost, uint64_t length) {
    // A sound file's tags lie within it, side by side, in every directory; only a hostile one points
    // many tags at the same bytes.
    constexpr uint64_t kAllowance = uint64_t{1} << 20;
    if (!cost)
        return std::nullopt;
    if (cost->directories > kLargestTiffDirectoryChain)
        return "it has more than " + std::to_string(kLargestTiffDirectoryChain) +
               " directories, far more than any picture";
    if (cost->bytes <= length + kAllowance)
        return std::nullopt;
    return "its tags would take " + std::to_string(cost->bytes >> 20) +
           " MB to read, far more than the file holds";
}
