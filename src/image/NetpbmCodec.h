#pragma once
// Binary PGM ("P5") and PPM ("P6"): any maximum value from 1 to 65535, samples of one byte below 256
// and of two big-endian bytes from 256 on, each scaled by the maximum.
#include "image/Picture.h"

#include <span>

bool IsNetpbm(std::span<const uint8_t> bytes);
PictureSizeRead ReadNetpbmSize(std::span<const uint8_t> bytes);
PictureDecode DecodeNetpbm(std::span<const uint8_t> bytes);
