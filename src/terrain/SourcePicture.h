#pragma once
// Loading a source picture for the terrain: the picture must be square, at most 1024 pixels a side
// and a power of two a side; it becomes one luminance sample per pixel. The pixel size is taken as
// the size at 72 DPI (recorded resolutions are ignored). Alpha is ignored: a pixel gives the
// luminance of its stored colour however transparent it is. The decoders and the formats they read
// are those of image/PictureDecoding.h.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The largest height, either way, a sample may bring (a float TIFF's samples may lie outside [0, 1]);
// a picture with a sample beyond it, or one not finite, is refused as not a valid image.
constexpr int kLargestPictureHeight = 65536;

struct SourcePicture {
    uint16_t size = 0; // side in samples: 1, 2, 4, ..., 1024
    // size x size, row 0 = top row, column 0 = left column, in [0, 1]; a float TIFF's samples are used
    // as they are and may lie outside.
    std::vector<float> samples;
    // Of the file's bytes: what a recipe records to know the file again.
    std::string sha256;
};

// Either the accepted picture or the message that tells the user why it was refused, with the
// cause behind the message where it says less than the cause (a missing file, a folder, the
// decoder's reason), for stderr and the batch mode.
struct SourcePictureLoad {
    std::optional<SourcePicture> picture;
    std::string error;
    std::string cause;
};

// The size is read from the file's header before anything is decoded, so an oversized picture is
// refused without allocating for it, whatever the file's length. 16-bit and float pictures keep
// their precision. The file is read through image/RegularFile.h.
SourcePictureLoad LoadSourcePicture(const std::string& path);
SourcePictureLoad LoadSourcePictureFromMemory(const uint8_t* data, size_t length);

// "MESSAGE (CAUSE)" for a refused load, the cause left out when there is none.
std::string RefusalWithCause(const SourcePictureLoad& load);
