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
// A 16 x 16 JPEG whose first Huffman table claims more than 256 codes.
Bytes JpegWithOversizedHuffmanTable();
// A binary PGM whose width has more digits than an int holds.
Bytes PgmWithOverflowingWidth();
// A 16-bit binary PGM of side x side samples, big-endian as the format has it.
Bytes Pgm16(int side, uint16_t level);
// A bzip2 stream of count zero bytes, made without holding them all.
Bytes Bzip2Zeros(size_t count);
