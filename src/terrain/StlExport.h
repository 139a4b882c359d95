#pragma once
// The raised terrain (TerrainSurface) as a closed solid in binary STL, for 3D printing: the surface,
// four walls down to a flat base a fiftieth of the side (10.24 units) below the lowest point, and the
// base. Every edge is shared by exactly two facets and every facet faces outwards. Replaces the file
// only when the whole file was written; failures throw ExportError.
#include "terrain/HeightMapView.h"
#include "terrain/MeshSettings.h"
#include "terrain/TerrainSimplification.h"

#include <cstddef>
#include <string>

// The base lies this far below the lowest point of the surface.
inline constexpr float kStlBaseThickness = kGroundExtent / 50.0f;

// Facets of the solid for a map of side n: 2 n^2 on the surface, 8 n on the walls, 4 n in the base.
size_t StlFacetCount(size_t n);

void WriteTerrainStl(const std::string& path, const HeightMapView& map, const MeshSettings& settings);
// The solid of one simplified piece (the whole surface or a tile): its top, walls down from its border,
// which is the surface's own, and a base at the height of the whole surface's base.
void WriteSimplifiedStl(const std::string& path, const TerrainSurface& surface, float heightScale,
                        const MeshPiece& piece);
