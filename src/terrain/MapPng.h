#pragma once
// Large maps (splat, normal and colour maps) as PNG, deflated on every core: the rows are cut into
// strips of about kStripBytes, each strip filtered (Up, from the row above it, which the strip before
// holds unchanged) and deflated on its own (zlib's run-length strategy, see MapPng.cpp) into an IDAT
// chunk of its own, CRC included, ending on a byte boundary with a sync flush; the strips' streams one
// after the other are one valid zlib stream, whose Adler-32 is combined from the strips'. The bytes
// depend on the picture alone, never on the thread count. The file is replaced only when complete;
// failures throw ExportError naming it.
#include "image/Picture.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t kStripBytes = size_t{1} << 18;

// The PNG file of an 8- or 16-bit picture of 1 to 4 channels.
std::vector<uint8_t> EncodeMapPng(const Picture& picture);
void WriteMapPng(const std::string& path, const Picture& picture);
