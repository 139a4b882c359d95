#pragma once
// An 8-bit RGB PNG (a screenshot), written through a temporary file and renamed, so a failed write
// leaves nothing under the final name. Failures throw ExportError naming the file and the reason.
#include <cstdint>
#include <string>
#include <vector>

// rgb holds width x height x 3 bytes, top row first.
void WriteRgbPng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb);
