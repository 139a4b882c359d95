#pragma once
// The raised terrain (TerrainSurface) as binary glTF 2.0: one mesh of triangles with positions,
// normals, texture coordinates (the height map's) and 32-bit indices. Replaces the file only when
// the whole file was written; failures throw ExportError.
#include "terrain/HeightMapView.h"
#include "terrain/MeshSettings.h"

#include <string>

void WriteTerrainGlb(const std::string& path, const HeightMapView& map, const MeshSettings& settings);
