#pragma once
// Height-map files. The 16-bit forms map the map's lowest sample to 0 and its highest to 65535
// (a flat map is all 0); the PNG records that range in a tEXt chunk "HeightRange" as "min max", so
// height = min + value / 65535 * (max - min). The float TIFF keeps every sample exactly.
// Each writer replaces the file only when the whole file was written; failures throw ExportError.
#include "terrain/HeightMapView.h"

#include <cstdint>
#include <string>
#include <vector>

struct HeightRange {
    float min = 0.0f;
    float max = 0.0f;
};

// The keyword of the PNG text chunk that holds the range.
inline constexpr const char* kHeightRangeKeyword = "HeightRange";

HeightRange HeightRangeOf(const HeightMapView& map);
// Every sample mapped from range onto 0 ... 65535, rounded to the nearest step.
std::vector<uint16_t> QuantisedHeights(const HeightMapView& map, const HeightRange& range);

// 16-bit greyscale PNG with the range in its text chunk.
void WriteHeightMapPng(const std::string& path, const HeightMapView& map);
// Raw 16-bit little-endian samples, row 0 first, no header (the form terrain importers read).
void WriteHeightMapR16(const std::string& path, const HeightMapView& map);
// One-channel 32-bit IEEE float TIFF, uncompressed, with the range as its sample limits.
void WriteHeightMapTiff(const std::string& path, const HeightMapView& map);
// The same with a range given rather than the map's own, so the tiles of a world quantise alike.
void WriteHeightMapPng(const std::string& path, const HeightMapView& map, const HeightRange& range);
void WriteHeightMapR16(const std::string& path, const HeightMapView& map, const HeightRange& range);
void WriteHeightMapTiff(const std::string& path, const HeightMapView& map, const HeightRange& range);
