/*
 * Reads an exported height map back into float samples, or gives a reason for refusing it.
 * OpenHeightMap picks the format from the file name, reads the whole file within a size limit, and
 * hands the bytes to FromR16 or FromPicture. Both check the side before they allocate the samples,
 * and both bring 16-bit values back to heights through Height. Failures travel as a HeightMapOpen
 * with no map and an error text; a success has the map and an empty error.
 */
#include "terrain/HeightMapImport.h"

#include "image/PictureDecoding.h"
#include "image/RegularFile.h"
#include "terrain/Subdivision.h"
#include "terrain/TerrainExport.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <variant>

namespace {

enum class OpenedFormat { png, r16, tiff };

// The exported formats that open again, by the export table's usual extension.
std::optional<OpenedFormat> OpenedFormatForPath(const std::string& path) {
    const ExportFormat* format = ExportFormatForPath(path, ExportKind::heightMap);
    // The first extension stands for the whole format, so a second spelling such as .tiff arrives
    // here as .tif. A height-map format whose first extension is none of these three can be
    // exported but not opened.
    const std::string extension = format != nullptr ? format->extensions.front() : "";
    if (extension == ".png") {
        return OpenedFormat::png;
    }
    if (extension == ".r16") {
        return OpenedFormat::r16;
    }
    if (extension == ".tif") {
        return OpenedFormat::tiff;
    }
    return std::nullopt;
}

// A float TIFF of the largest side with room for its tags: anything longer is refused unread.
constexpr uint64_t kLargestFile = uint64_t{kMaxLargeHeightMapSize} * kMaxLargeHeightMapSize * 4 + (1u << 20);

HeightMapOpen Refused(const std::string& path, const std::string& reason) {
    return {std::nullopt, "The height map " + path + " can't be opened: " + reason + "."};
}

// A power of two has a single bit set, so 1024 passes and 1000 does not. The upper bound also
// keeps side * side small and lets the side fit the uint16_t it is stored in.
bool AcceptableSide(uint64_t side) {
    return side >= kSmallestOpenedSide && side <= kMaxLargeHeightMapSize && std::has_single_bit(side);
}

// The numbers are written out here, so this text has to change along with kSmallestOpenedSide and
// kMaxLargeHeightMapSize.
const char* const kSideRule = "its side must be a power of two from 16 to 8192";

// Read, not mapped (a file that shrinks meanwhile is a short read, never a fault), and only a regular
// file: a FIFO does not hold us up.
std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path, std::string& reason) {
    RegularFileRead file = ReadRegularFile(path, kLargestFile);
    if (!file.bytes) {
        reason = file.cause;
    } else if (file.longerThanLimit) {
        reason = "it is larger than any height map of 8192 x 8192";
        // Bytes of a file over the limit are dropped, so that the caller has one test for failure:
        // no bytes, and the reason set.
        file.bytes.reset();
    }
    // A member is not moved out by a plain return, so without std::move the whole file would be
    // copied.
    return std::move(file.bytes);
}

uint32_t BigEndian(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// The "min max" of the PNG's HeightRange text chunk, walked to from the signature.
std::optional<HeightRange> PngHeightRange(const std::vector<uint8_t>& bytes) {
    // The zero byte that ends a tEXt keyword is part of the comparison, so a longer keyword that
    // merely begins the same way does not match.
    const std::string keyword = std::string(kHeightRangeKeyword) + '\0';
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, 12 bytes besides
    // the data. The first starts after the 8-byte signature; if it holds 13 bytes, the next starts
    // at 8 + 12 + 13 = 33.
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const uint64_t length = BigEndian(&bytes[at]);
        // The length comes from the file, so it is checked against the end before the type or data
        // is read. The 64-bit sum can't wrap even for the largest 32-bit length.
        if (at + 12 + length > bytes.size()) {
            return std::nullopt;
        }
        const char* type = reinterpret_cast<const char*>(&bytes[at + 4]);
        const char* data = reinterpret_cast<const char*>(&bytes[at + 8]);
        if (std::memcmp(type, "tEXt", 4) == 0 && length > keyword.size() &&
            std::memcmp(data, keyword.data(), keyword.size()) == 0) {
            // Copied into a string because sscanf needs a terminating zero, which chunk data does
            // not have.
            const std::string text(data + keyword.size(), length - keyword.size());
            HeightRange range;
            char end = 0;
            // The %c catches anything after the second number: "0 250" converts two fields and is
            // taken, "0 250 m" converts three and is refused. The first chunk with the keyword
            // decides; a bad one is not passed over for a later one.
            if (std::sscanf(text.c_str(), "%f %f%c", &range.min, &range.max, &end) == 2 &&
                std::isfinite(range.min) && std::isfinite(range.max) && range.min <= range.max) {
                return range;
            }
            return std::nullopt;
        }
        if (std::memcmp(type, "IEND", 4) == 0) {
            return std::nullopt;
        }
        at += 12 + length;
    }
    return std::nullopt;
}

// The exporter's quantisation undone: the top step is the range's end exactly.
float Height(uint16_t value, const HeightRange& range) {
    if (value == 65535) {
        return range.max;
    }
    const double span = static_cast<double>(range.max) - static_cast<double>(range.min);
    return static_cast<float>(static_cast<double>(range.min) + value / 65535.0 * span);
}

// Handles PNG and TIFF. The component type of the decoded picture has to fit the format the name
// promised: 16-bit values for PNG, floats for TIFF.
HeightMapOpen FromPicture(const std::string& path, const std::vector<uint8_t>& bytes, OpenedFormat format) {
    PictureDecode decode = DecodePicture(bytes, kMaxLargeHeightMapSize);
    if (!decode.picture) {
        return Refused(path, decode.reason.empty() ? "it is not a picture" : decode.reason);
    }
    const Picture& picture = *decode.picture;
    if (picture.width() != picture.height() || !AcceptableSide(picture.width())) {
        return Refused(path, kSideRule);
    }
    // The PNG decoder hands every picture over as RGBA; a grey one has three equal colours.
    const size_t channels = static_cast<size_t>(picture.channels());
    OpenedHeightMap map{std::vector<float>(size_t{picture.width()} * picture.width()),
                        static_cast<uint16_t>(picture.width())};
    if (format == OpenedFormat::png) {
        const auto* values = std::get_if<std::vector<uint16_t>>(&picture.components());
        // Taken from the raw file bytes rather than from the decoded picture.
        const std::optional<HeightRange> range = PngHeightRange(bytes);
        if (values == nullptr || !range) {
            return Refused(path, "it is not a 16-bit PNG with a HeightRange text");
        }
        for (size_t i = 0; i < map.samples.size(); ++i) {
            const uint16_t* pixel = values->data() + i * channels;
            // Colours are compared only where the pixel has three channels, as pixel[1] would
            // otherwise belong to the next sample. The height is then read from the first channel.
            if (channels >= 3 && (pixel[1] != pixel[0] || pixel[2] != pixel[0])) {
                return Refused(path, "it is not greyscale, so it is no exported height map");
            }
            map.samples[i] = Height(pixel[0], *range);
        }
    } else {
        const auto* values = std::get_if<std::vector<float>>(&picture.components());
        if (values == nullptr || channels != 1) {
            return Refused(path, "it is not a one-channel float TIFF");
        }
        map.samples = *values;
    }
    // A PNG's range may be as wide as a float's, a float TIFF's samples anything.
    for (const float value : map.samples) {
        if (!(std::abs(value) <= kLargestR16Height)) { // NaN too
            // As a long the limit prints as 1000000, without the decimals that to_string gives a
            // float.
            const auto limit = static_cast<long>(kLargestR16Height);
            return Refused(path, "it holds a sample that is not a number from " + std::to_string(-limit) +
                                     " to " + std::to_string(limit));
        }
    }
    return {std::move(map), {}};
}

HeightMapOpen FromR16(const std::string& path, const std::vector<uint8_t>& bytes, const R16Layout& layout) {
    // The range is checked first, as Height uses it for every sample. With both ends within the
    // limit, the heights need no check of their own afterwards.
    if (const std::string fault = R16RangeFault(layout.range); !fault.empty()) {
        return Refused(path, "its range is wrong: " + fault);
    }
    uint64_t side = layout.side;
    if (side == 0) {
        // 2097152 bytes are 1048576 samples, so the side is 1024. The rounding also gives a side
        // for a length that is no square, and the exact comparison below sorts that out: 2097154
        // bytes give 1024 too, but are refused.
        side = static_cast<uint64_t>(std::llround(std::sqrt(static_cast<double>(bytes.size() / 2))));
    }
    if (!AcceptableSide(side)) {
        return Refused(path, kSideRule);
    }
    if (bytes.size() != side * side * 2) {
        return Refused(path, "it holds " + std::to_string(bytes.size()) + " bytes, not the " +
                                 std::to_string(side * side * 2) + " of " + std::to_string(side) + " x " +
                                 std::to_string(side) + " 16-bit samples");
    }
    OpenedHeightMap map{std::vector<float>(side * side), static_cast<uint16_t>(side)};
    for (size_t i = 0; i < map.samples.size(); ++i) {
        // Low byte first, as WriteHeightMapR16 writes it: 34 12 becomes 0x1234.
        const uint16_t value = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        map.samples[i] = Height(value, layout.range);
    }
    return {std::move(map), {}};
}

} // namespace

bool IsRawHeightMapPath(const std::string& path) {
    return OpenedFormatForPath(path) == OpenedFormat::r16;
}

std::string R16RangeFault(const HeightRange& range) {
    std::ostringstream text;
    for (const float end : {range.min, range.max}) {
        if (!(std::abs(end) <= kLargestR16Height)) { // NaN too
            const auto limit = static_cast<long>(kLargestR16Height);
            text << end << " is outside the range " << -limit << " to " << limit;
            return text.str();
        }
    }
    // Equal ends are accepted: a flat map is exported with such a range, and every value then
    // becomes that one height.
    if (range.min > range.max) {
        text << range.min << " is above " << range.max;
    }
    return text.str();
}

HeightMapOpen OpenHeightMap(const std::string& path, const R16Layout& r16) {
    // Decided from the name alone, before the file is touched.
    const std::optional<OpenedFormat> format = OpenedFormatForPath(path);
    if (!format) {
        return Refused(path, "its name must end in .png, .r16, .tif or .tiff");
    }
    std::string reason;
    const std::optional<std::vector<uint8_t>> bytes = ReadBytes(path, reason);
    if (!bytes) {
        return Refused(path, reason);
    }
    // The layout matters to raw files only; for the picture formats it is ignored, even if its
    // range is unusable.
    return *format == OpenedFormat::r16 ? FromR16(path, *bytes, r16) : FromPicture(path, *bytes, *format);
}
