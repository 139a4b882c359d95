/*
 * Hands out grid meshes by index, putting the loaded mesh in place of its name on the first
 * request.
 */
#include "app/TerrainMeshCache.h"

#include "engine/Octree.h"
#include "engine/OctreeFile.h"

TerrainMeshCache::TerrainMeshCache() {
    for (size_t k = 0; k < terrainMeshes.size(); ++k) {
        // k = 0 gives 16 and k = 6 gives 1024.
        terrainMeshes[k] = "grid_" + std::to_string(16 << k);
    }
}

Octree& TerrainMeshCache::mesh(size_t k) {
    auto& entry = terrainMeshes.at(k);
    if (auto* name = std::get_if<std::string>(&entry)) {
        auto loaded = std::make_shared<Octree>(*name);
        octree_struct* file = loaded->octree();
        octree_node* nodes = OctreeNodes(file);
        // This runs once per mesh, since the entry stops being a name below; a second pass would
        // widen the boxes again.
        for (uint32_t i = 0; i < file->nodeCount; ++i) {
            nodes[i].aabbExtentY += kBoxWidening;
        }
        entry = loaded;
    }
    return *std::get<std::shared_ptr<Octree>>(entry);
}
