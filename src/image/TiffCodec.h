#pragma once
// TIFF through libtiff, read from memory: the first image, greyscale or RGB (each with or without an
// alpha sample), of 8- or 16-bit unsigned or 32-bit float samples, in strips or tiles, interleaved.
// Float samples are used as they are; one that is not a finite number refuses the file.
#include "image/Picture.h"

#include <span>

bool IsTiff(std::span<const uint8_t> bytes);
PictureSizeRead ReadTiffSize(std::span<const uint8_t> bytes);
PictureDecode DecodeTiff(std::span<const uint8_t> bytes);
