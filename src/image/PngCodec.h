#pragma once
// PNG through libspng: every colour type and bit depth the format allows, interlaced or not,
// checksums checked, with image and chunk limits set.
#include "image/Picture.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

bool IsPng(std::span<const uint8_t> bytes);
PictureSizeRead ReadPngSize(std::span<const uint8_t> bytes);
// Pictures of at most 8 bits come out as RGBA8, 16-bit ones as RGBA16; transparency chunks apply.
PictureDecode DecodePng(std::span<const uint8_t> bytes, uint32_t maxSide);

// The PNG file of an 8- or 16-bit picture (grey, grey and alpha, RGB or RGBA), components written as
// stored, with a tEXt chunk for each (keyword, text); nothing for a float picture or when the encoder
// fails. zlib's default level with every filter tried: small files (large maps use MapPng.h).
std::optional<std::vector<uint8_t>>
EncodePng(const Picture& picture, std::span<const std::pair<std::string, std::string>> texts = {});
