#pragma once
// The terrain drawn with the level of detail: the patches TerrainLod selects for the current
// camera, each drawn with the patch grid by the mode's level-of-detail program (the mode's program
// built with LEVEL_OF_DETAIL), with the grid mesh's material, the wireframe flag and the box and
// normal overlays as the mesh drawing has them. The patch grid is made at first use.
#include "app/TerrainLod.h"
#include "engine/LodPatchMesh.h"

#include <epoxy/gl.h>

#include <memory>
#include <utility>
#include <vector>

class Octree;
class TerrainGLResources;
struct TerrainLook;

class TerrainLodDrawing {
  public:
    explicit TerrainLodDrawing(const TerrainGLResources& resources) : resources_(resources) {}

    // The map to draw from now on, as uploaded into the height texture; its errors are made at the
    // first selection.
    void heightMapChanged(const std::vector<float>& heightMap, uint16_t heightMapSize, bool linear);
    // The same with the level of detail of a map made ready beforehand (MapHandOver).
    void adopt(TerrainLod prepared) { lod_ = std::move(prepared); }
    // Chooses the patches for the current modelview and projection.
    void select(const TerrainLook& look);
    // Draws the selected patches in the mode, then the overlays that are switched on.
    void draw(uint8_t mode, const TerrainLook& look, const Octree& material);
    const TerrainLod& lod() const { return lod_; }

  private:
    const LodPatchMesh& patchMesh();
    void setFrameUniforms(GLuint program, const TerrainLook& look) const;
    void drawPatches(GLuint program, const LodPatchMesh& mesh) const;
    void drawBoxes() const;
    void drawNormals() const;

    const TerrainGLResources& resources_;
    TerrainLod lod_;
    vector3f camera_{0.0f};
    std::vector<std::unique_ptr<LodPatchMesh>> patchMeshes_;
};
