#pragma once
// PNG output of the resource tools.
#include <cstdint>
#include <string>
#include <vector>

// Writes a 16-bit greyscale PNG of width x height samples in [0, 1] (clamped), row 0 first.
bool WriteGreyPng16(const std::string& path, int width, int height, const std::vector<float>& samples);

// Writes an 8-bit RGB PNG from width x height x 3 bytes, row 0 first.
bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
