#pragma once
// One frame of the terrain: the mesh in the chosen render mode, the added wireframe and the
// height-map overlay.
#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>

class TerrainGLResources;
class TerrainMeshCache;

// What the panel chose for this frame.
struct TerrainLook {
    uint8_t renderMode = 0;
    bool addWireframe = false;
    bool overlayHeightmap = false;
    float waterHeight = 0.0f;
    float heightScale = 0.0f;
};

class TerrainDrawing {
  public:
    TerrainDrawing(const TerrainGLResources& resources, TerrainMeshCache& meshes)
        : resources_(resources), meshes_(meshes) {}

    // Draws grid k with the height texture of the given side, then waits for the GPU.
    void draw(const TerrainLook& look, size_t meshIndex, GLuint heightTexture, uint16_t heightMapSize);

  private:
    const TerrainGLResources& resources_;
    TerrainMeshCache& meshes_;
};
