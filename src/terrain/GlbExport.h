#pragma once
// The raised terrain (TerrainSurface) as binary glTF 2.0: one mesh of triangles with positions,
// normals, texture coordinates (the height map's) and 32-bit indices. Replaces the file only when
// the whole file was written; failures throw ExportError.
#include "terrain/HeightMapView.h"
#include "terrain/MeshSettings.h"
#include "terrain/TerrainSimplification.h"

#include <cstdint>
#include <string>

// A .glb states its length in 32 bits: a mesh of this many vertices and indices that would not fit
// is refused (ExportError naming the file) before anything is written. An 8192 map takes 3.76 GB.
void RefuseGlbOverItsLimit(const std::string& path, uint64_t vertices, uint64_t indices);

void WriteTerrainGlb(const std::string& path, const HeightMapView& map, const MeshSettings& settings);
// One piece of a simplified terrain, in the same layout.
void WriteMeshPieceGlb(const std::string& path, const MeshPiece& piece);
