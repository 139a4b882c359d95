#pragma once
// A mesh export simplified to an error bound or a triangle budget (TerrainSimplification.h), whole
// or in tiles: "terrain.glb" in 2 x 2 tiles is "terrain-tile-0-0.glb", "terrain-tile-0-1.glb", ...
// (row, then column; row 0 at -z); in .stl every tile is a closed solid of its own, all on one base
// plane. What was reached goes into the sidecar's "mesh" section. Failures throw ExportError naming
// the file.
#include "terrain/HeightMapView.h"
#include "terrain/MeshSettings.h"
#include "terrain/TerrainSimplification.h"

#include <string>
#include <vector>

struct MeshOutputReport {
    std::vector<std::string> files;
    size_t triangles = 0;
    size_t fullTriangles = 0;
    float largestError = 0.0f;
};

std::string TilePath(const std::string& path, uint32_t row, uint32_t column);
MeshOutputReport ExportSimplifiedMesh(const std::string& path, const HeightMapView& map,
                                      const MeshSettings& settings, const SimplifyTarget& target);
