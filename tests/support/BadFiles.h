#pragma once
// Broken and hostile input files made by the tests themselves: pictures a user might pick and
// compressed meshes.
#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A PNG of side x side grey pixels.
Bytes GreyPng(int width, int height);
// A 4 x 4 PNG whose header claims width x height.
Bytes PngClaimingSize(uint32_t width, uint32_t height);
// A 1 x 1 PNG whose image data inflates to inflatedBytes zeros, about 160 times its size.
Bytes InflatingPng(size_t inflatedBytes);
// A 16 x 16 grey PNG with count ancillary chunks of the type ("zTXt", "iTXt", "iCCP") before its
// image data, each holding a stream of inflatedBytes zeros, about 160 times its size.
Bytes PngWithInflatingChunks(const char* type, size_t inflatedBytes, int count);
// A 16 x 16 TIFF (BigTIFF when big) of 8-bit grey levels 0 to 255, top row first, written by hand,
// with sharedTags private tags that all point at one block of sharedBytes: small on disk, sharedTags
// times the block to read. It holds that picture pages times, each page's directory with those tags,
// linked as `links` says: the later pages in the chain after the first, as sub-directories of the
// first, or as a chain of their own below the first.
enum class TiffPages { chained, below, belowChain };
Bytes HandMadeTiff(int sharedTags, uint32_t sharedBytes, bool big, int pages = 1,
                   TiffPages links = TiffPages::chained);
// A 16 x 16 JPEG whose first Huffman table claims more than 256 codes.
Bytes JpegWithOversizedHuffmanTable();
// A binary PGM whose width has more digits than an int holds.
Bytes PgmWithOverflowingWidth();
// A 16-bit binary PGM of side x side samples, big-endian as the format has it.
Bytes Pgm16(int side, uint16_t level);
// A bzip2 stream of count zero bytes, made without holding them all.
Bytes Bzip2Zeros(size_t count);

// Files that broke earlier decoders, one for each fault found by hand.
// A Radiance HDR picture cut off after its header (hung the decoder for good).
Bytes HdrCutShort();
// A 16 x 16 JPEG whose scan names Huffman tables it never defines.
Bytes JpegWithUndefinedHuffmanTable();
// The start of a Photoshop file with a float matte channel.
Bytes PsdWithFloatMatte();
// A binary PGM of side x side samples of the given maximum value, one or two bytes each.
Bytes Pgm(int side, uint16_t maximum, const std::vector<uint16_t>& levels);
// The header of a binary PPM claiming width x height pixels, with no pixel data.
Bytes PpmHeader(uint32_t width, uint32_t height);
// A 24-bit BMP of width x height RGB pixels (top row first), stored bottom-up or top-down.
Bytes Bmp24(int width, int height, const std::vector<uint8_t>& rgb, bool topDown);
// A TIFF of width x height pixels of 1 or 3 samples of bits (8, 16 unsigned, 32 float) each,
// top row first; samples are given as doubles and stored in that type.
Bytes Tiff(int width, int height, int channels, int bits, const std::vector<double>& samples);
