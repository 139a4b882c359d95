#pragma once
// The heights and normals of the raised terrain at its grid vertices, read as the viewer reads them
// (see TerrainSurface.h): vertex (i, j), i and j from 0 to N, reads the height texture at the corner
// (j / N, i / N), nearest or linear, the edges clamped; the normal is the central difference one
// texel either side at the height scale, straight up under water (heights through HeightRead.h, as
// the level of detail and the pointer probe read them). The mesh, the normal map, the
// splat map's slopes and the colour map all read the terrain through this one class.
#include "terrain/HeightMapView.h"
#include "terrain/MeshSettings.h"

#include <glm/vec3.hpp>

class SurfaceSampler {
  public:
    SurfaceSampler(const HeightMapView& map, const MeshSettings& settings);

    // The height map's value at vertex (i, j); neighbours beyond the grid are clamped.
    float height(int row, int column) const;
    bool underWater(int row, int column) const { return height(row, column) < settings_.waterHeight; }
    // The raised y: max(height, water level) x height scale.
    float surface(int row, int column) const;
    glm::vec3 normal(int row, int column) const;
    float cellSize() const { return cellSize_; }

  private:
    HeightMapView map_;
    MeshSettings settings_;
    float cellSize_;
};
