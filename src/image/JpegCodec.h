#pragma once
// JPEG through libjpeg-turbo: the header is read before anything is decoded; a warning about
// corrupt data refuses the file, and progressive files are limited in their number of scans.
#include "image/Picture.h"

#include <span>

bool IsJpeg(std::span<const uint8_t> bytes);
PictureSizeRead ReadJpegSize(std::span<const uint8_t> bytes);
// Greyscale files come out as one 8-bit channel, all others as RGB; CMYK files are refused.
PictureDecode DecodeJpeg(std::span<const uint8_t> bytes);
