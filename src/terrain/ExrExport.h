#pragma once
// A height map as a one-channel ("Y") 32-bit float OpenEXR file, every sample exact, row 0 first.
// Uncompressed: the floats of a fractal map hardly compress, and an engine import reads it at once.
// Replaces the file only when the whole file was written; failures throw ExportError.
#include "terrain/HeightMapView.h"

#include <string>

void WriteHeightMapExr(const std::string& path, const HeightMapView& map);
