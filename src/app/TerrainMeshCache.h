#pragma once
// The grid meshes of the seven sizes, loaded on first use and kept; each entry is a mesh name until
// it is first asked for.
#include <array>
#include <memory>
#include <string>
#include <variant>

class Octree;

// The grids' culling boxes are widened this far above and below the grid plane, beyond any raised
// vertex.
inline constexpr float kBoxWidening = 100.0f;

class TerrainMeshCache {
  public:
    using Entries = std::array<std::variant<std::string, std::shared_ptr<Octree>>, 7>;

    // Names the grids "grid_16" to "grid_1024".
    TerrainMeshCache();

    // Entry k (2^(k+4) cells per side); a first use loads it and widens its boxes in the file image.
    Octree& mesh(size_t k);
    const Entries& entries() const { return terrainMeshes; }

  private:
    // The design's field of the terrain, under its name.
    Entries terrainMeshes;
};
