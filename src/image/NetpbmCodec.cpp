/*
 * Reads binary PGM and PPM pictures from memory. The size query and the decoder share one header
 * parser, so they cannot disagree about a file's size, and the decoder then chooses one or two
 * bytes a sample by the maximum value. Both need bytes that IsNetpbm has accepted, because the
 * parser looks at the second byte straight away and starts its numbers after it.
 */
#include "image/NetpbmCodec.h"

#include <algorithm>

namespace {
struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t maximum = 0;
    int channels = 1;
    // Counted from the start of the file, not from the end of the mark.
    size_t dataOffset = 0;
};

bool IsSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads the header's numbers, skipping blanks and comments; stops at the first bad byte.
class HeaderReader {
  public:
    explicit HeaderReader(std::span<const uint8_t> file) : bytes_(file) {}

    // The next decimal number; false when there is none or it does not fit 32 bits.
    bool number(uint32_t& value) {
        skipBlanksAndComments();
        // 64 bits leave room for the digit that goes too far: the value is at most 4294967295
        // before it is multiplied by 10, and it is checked after each digit.
        uint64_t parsed = 0;
        const size_t start = at_;
        while (at_ < bytes_.size() && bytes_[at_] >= '0' && bytes_[at_] <= '9') {
            parsed = parsed * 10 + (bytes_[at_++] - '0');
            if (parsed > UINT32_MAX) {
                return false;
            }
        }
        value = static_cast<uint32_t>(parsed);
        // Without a single digit the position has not moved, which also covers the end of the
        // input.
        return at_ > start;
    }
    // The single blank that ends the header; the offset of the data after it.
    bool end(size_t& offset) {
        if (at_ >= bytes_.size() || !IsSpace(bytes_[at_])) {
            return false;
        }
        // Exactly one blank is taken, since the next byte is already a sample and may happen to
        // equal a blank or a '#'.
        offset = at_ + 1;
        return true;
    }

  private:
    void skipBlanksAndComments() {
        while (at_ < bytes_.size() && (IsSpace(bytes_[at_]) || bytes_[at_] == '#')) {
            if (bytes_[at_] == '#') {
                // Stops in front of the line break, which the outer loop then skips as a blank.
                while (at_ < bytes_.size() && bytes_[at_] != '\n' && bytes_[at_] != '\r') {
                    ++at_;
                }
            } else {
                ++at_;
            }
        }
    }

    std::span<const uint8_t> bytes_;
    size_t at_ = 2;
};

// Returns null once the header is filled and checked, else the reason. The numbers are read in
// file order: width, height, maximum.
const char* ReadHeader(std::span<const uint8_t> bytes, Header& header) {
    HeaderReader reader(bytes);
    header.channels = bytes[1] == '6' ? 3 : 1;
    if (!reader.number(header.width) || !reader.number(header.height) || !reader.number(header.maximum) ||
        !reader.end(header.dataOffset)) {
        return "PNM: broken header";
    }
    if (header.width < 1 || header.height < 1) {
        return "PNM: no pixels";
    }
    if (header.maximum < 1 || header.maximum > 65535) {
        return "PNM: maximum value outside 1 to 65535";
    }
    return nullptr;
}

template <class Component> PictureDecode Samples(std::span<const uint8_t> bytes, const Header& header) {
    const size_t count = size_t{header.width} * header.height * header.channels;
    // The subtraction cannot wrap, as end() gives an offset of at most the file's length. The
    // check stands before the allocation, so the vector is made only for samples the data can
    // fill.
    if ((bytes.size() - header.dataOffset) / sizeof(Component) < count) {
        return DecodeRefused("PNM: pixel data cut short");
    }
    std::vector<Component> samples(count);
    const uint8_t* data = bytes.data() + header.dataOffset;
    for (size_t i = 0; i < count; ++i) {
        // The high byte comes first: 0x01 0x02 gives 258.
        samples[i] =
            sizeof(Component) == 1 ? data[i] : static_cast<Component>(data[2 * i] << 8 | data[2 * i + 1]);
    }
    // Keeps the promise that integer components divided by the maximum stay within [0, 1].
    if (std::any_of(samples.begin(), samples.end(), [&](Component s) { return s > header.maximum; })) {
        return DecodeRefused("PNM: a sample is above the maximum value");
    }
    return {Picture(header.width, header.height, header.channels, std::move(samples),
                    static_cast<float>(header.maximum)),
            {}};
}
} // namespace

bool IsNetpbm(std::span<const uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '6') && IsSpace(bytes[2]);
}

PictureSizeRead ReadNetpbmSize(std::span<const uint8_t> bytes) {
    Header header;
    if (const char* reason = ReadHeader(bytes, header)) {
        return SizeRefused(reason);
    }
    return {PictureSize{header.width, header.height}, {}};
}

PictureDecode DecodeNetpbm(std::span<const uint8_t> bytes) {
    Header header;
    if (const char* reason = ReadHeader(bytes, header)) {
        return DecodeRefused(reason);
    }
    // A maximum of 255 still means one byte a sample, 256 already two.
    return header.maximum < 256 ? Samples<uint8_t>(bytes, header) : Samples<uint16_t>(bytes, header);
}
