#pragma once
// Windows BMP, as old game height maps are stored: 1-, 4- and 8-bit palette pictures, 16-, 24- and
// 32-bit pixels (uncompressed or with bit-field masks), bottom-up or top-down. Compressed (RLE,
// embedded JPEG or PNG) files are refused.
#include "image/Picture.h"

#include <span>

bool IsBmp(std::span<const uint8_t> bytes);
PictureSizeRead ReadBmpSize(std::span<const uint8_t> bytes);
// RGB, or RGBA when a bit-field mask gives alpha; 8 bits per component, fields of fewer bits
// widened by repeating their bits.
PictureDecode DecodeBmp(std::span<const uint8_t> bytes);
