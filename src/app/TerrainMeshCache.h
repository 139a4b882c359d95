#pragma once
// The grid meshes of the seven sizes, loaded on first use and kept. The list lives in the
// terrain's own field; each entry is a mesh name until it is first asked for.
#include <array>
#include <memory>
#include <string>
#include <variant>

class Octree;

class TerrainMeshCache {
  public:
    using Entries = std::array<std::variant<std::string, std::shared_ptr<Octree>>, 7>;

    explicit TerrainMeshCache(Entries& entries) : entries_(entries) {}

    // Fills the list with the names "grid_16" to "grid_1024".
    void nameGrids();
    // Entry k (2^(k+4) cells per side); a first use loads it and widens its boxes in the file image.
    Octree& mesh(size_t k);

  private:
    Entries& entries_;
};
