#include "app/TerrainMeshCache.h"

#include "engine/Octree.h"
#include "engine/OctreeFile.h"

namespace {
// Culling boxes are widened this far above and below the grid plane, beyond any raised vertex.
constexpr float kBoxWidening = 100.0f;
} // namespace

void TerrainMeshCache::nameGrids() {
    for (size_t k = 0; k < entries_.size(); ++k) {
        entries_[k] = "grid_" + std::to_string(16 << k);
    }
}

Octree& TerrainMeshCache::mesh(size_t k) {
    auto& entry = entries_.at(k);
    if (auto* name = std::get_if<std::string>(&entry)) {
        auto loaded = std::make_shared<Octree>(*name);
        octree_struct* file = loaded->octree();
        octree_node* nodes = OctreeNodes(file);
        for (uint32_t i = 0; i < file->nodeCount; ++i) {
            nodes[i].aabbExtentY += kBoxWidening;
        }
        entry = loaded;
    }
    return *std::get<std::shared_ptr<Octree>>(entry);
}
