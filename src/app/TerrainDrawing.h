#pragma once
// One frame of the terrain: the mesh in the chosen render mode, or its level-of-detail patches,
// the added wireframe and the height-map overlay.
#include "app/RenderChoices.h"
#include "app/TerrainLodDrawing.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class Octree;
class TerrainGLResources;
class TerrainMeshCache;

// What this frame is drawn with: the panel's choices and the sliders' values.
struct TerrainLook {
    RenderChoices chosen;
    float waterHeight = 0.0f;
    float heightScale = 0.0f;
    bool bilinear = false;
    // Through the level-of-detail patches: chosen, or the map is larger than the largest grid.
    bool levelOfDetail = false;
    // The level of detail's node errors for this water height and filter are being made beside the
    // view (MapHandOver): the drawn ones stand in until then.
    bool errorsOnTheirWay = false;
    bool operator==(const TerrainLook&) const = default;
};

// The triangles of a frame's terrain pass: those drawn, and those the full-detail grid's culled
// drawing takes at the same pose (the same number when the level of detail is off).
struct TriangleCounts {
    uint64_t drawn = 0;
    uint64_t fullDetail = 0;
};

class TerrainDrawing {
  public:
    TerrainDrawing(const TerrainGLResources& resources, TerrainMeshCache& meshes)
        : resources_(resources), meshes_(meshes), lod_(resources) {}

    // Draws grid k, or its patches, with the height map of the given side, then waits for the GPU.
    void draw(const TerrainLook& look, size_t meshIndex, GLuint heightTexture, uint16_t heightMapSize);
    void heightMapChanged(const std::vector<float>& heightMap, uint16_t heightMapSize, bool linear) {
        lod_.heightMapChanged(heightMap, heightMapSize, linear);
    }
    void adopt(TerrainLod prepared) { lod_.adopt(std::move(prepared)); }
    const TriangleCounts& triangles() const { return triangles_; }
    const TerrainLod& lod() const { return lod_.lod(); }

  private:
    void drawPass(uint8_t mode, const TerrainLook& look, Octree& mesh);
    void countTriangles(const TerrainLook& look, Octree& mesh);

    const TerrainGLResources& resources_;
    TerrainMeshCache& meshes_;
    TerrainLodDrawing lod_;
    TriangleCounts triangles_;
    std::vector<uint16_t> scratchList_;
};
