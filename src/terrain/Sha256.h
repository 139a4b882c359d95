#pragma once
// The SHA-256 digest of a block of bytes, as 64 lower-case hexadecimal digits: how a recipe tells
// that a picture file still holds the bytes it was made from.
#include <cstddef>
#include <cstdint>
#include <string>

std::string Sha256Hex(const uint8_t* data, size_t length);
