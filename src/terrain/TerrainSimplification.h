#pragma once
// The raised terrain simplified with meshoptimizer to a largest vertical error in world units or to a
// triangle budget, whole or in T x T tiles. Every tile keeps its border vertices (they are locked),
// so the terrain's outline stays and two tiles meet on exactly the same vertices. The error reached
// is measured, not estimated: for every vertex of the full surface, the vertical distance to the
// simplified triangle above or below it. meshoptimizer bounds a quadric distance instead, so a run
// whose measured error exceeds the bound is repeated with a smaller target.
#include "terrain/SimplifyTarget.h"
#include "terrain/TerrainSurface.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

// Cells of the full surface's grid: rows and columns from the first ones.
struct GridRectangle {
    uint32_t firstRow = 0;
    uint32_t firstColumn = 0;
    uint32_t rows = 0;
    uint32_t columns = 0;
};

// One piece of the simplified terrain, with the full surface's normals and texture coordinates at
// the vertices it kept.
struct MeshPiece {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> coordinates;
    std::vector<uint32_t> indices;
    glm::vec3 lowest{0.0f};
    glm::vec3 highest{0.0f};
    GridRectangle cells; // what it covers; its border vertices are the surface's own along it
    size_t triangleCount() const { return indices.size() / 3; }
};

struct SimplifiedTerrain {
    std::vector<MeshPiece> tiles; // row-major, tiles x tiles
    float largestError = 0.0f;    // measured over every sample of the full surface
    size_t triangleCount() const;
};

SimplifiedTerrain SimplifyTerrain(const TerrainSurface& surface, const SimplifyTarget& target);
