#pragma once
// The raised terrain (TerrainSurface) as binary glTF 2.0: one mesh of triangles with positions,
// normals, texture coordinates (the height map's) and 32-bit indices. Replaces the file only when
// the whole file was written; failures throw ExportError.
#include "terrain/HeightMapView.h"
#include "terrain/MeshSettings.h"
#include "terrain/TerrainSimplification.h"

#include <string>

void WriteTerrainGlb(const std::string& path, const HeightMapView& map, const MeshSettings& settings);
// One piece of a simplified terrain, in the same layout.
void WriteMeshPieceGlb(const std::string& path, const MeshPiece& piece);
