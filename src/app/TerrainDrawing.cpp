/*
 * Draws a frame in a fixed order: the level-of-detail selection, the main pass, the optional
 * wireframe pass, the overlay, then the triangle counts. The selection is made once, so both
 * passes use the same patches. Wireframe is a global setting that draw() sets anew each frame,
 * which is why the second pass can leave it on.
 */
#include "app/TerrainDrawing.h"

#include "app/TerrainGLResources.h"
#include "app/TerrainMeshCache.h"
#include "engine/FrustumCulling.h"
#include "engine/GLResources.h"
#include "engine/Globals.h"
#include "engine/Octree.h"
#include "engine/RenderTexture.h"
#include "terrain/Subdivision.h"

namespace {
uint64_t ListedTriangles(const octree_struct* mesh, std::span<const uint16_t> list) {
    const octree_node* nodes = OctreeNodes(mesh);
    uint64_t triangles = 0;
    for (uint16_t index : list) {
        triangles += nodes[index].faceCount;
    }
    return triangles;
}
} // namespace

void TerrainDrawing::draw(const TerrainLook& look, size_t meshIndex, GLuint heightTexture,
                          uint16_t heightMapSize) {
    globalSettings.wireframe = look.chosen.renderMode == 0 ? 1 : 0;
    Octree& mesh = meshes_.mesh(meshIndex);
    if (look.levelOfDetail) {
        lod_.select(look);
    }
    drawPass(look.chosen.renderMode, look, mesh);
    if (look.chosen.renderMode != 0 && look.chosen.addWireframe) {
        globalSettings.wireframe = 1;
        // The lines lie on the surface just drawn, so a depth test could reject them in places.
        // Without it, lines behind hills show as well.
        glDisable(GL_DEPTH_TEST);
        drawPass(0, look, mesh);
        glEnable(GL_DEPTH_TEST);
    }
    glUseProgram(0);
    if (look.chosen.overlayHeightmap || look.chosen.overlayMap != MapOverlay::off) {
        RenderTexture(heightTexture, heightMapSize);
    }
    // Counted after the passes, because the grid's own drawing fills the list of drawn nodes read
    // here.
    countTriangles(look, mesh);
    if (heightMapSize > kMaxHeightMapSize) {
        triangles_.fullDetail = lod_.lod().fullDetailTriangles(); // no grid to cull
    }
    glFinish();
}

void TerrainDrawing::drawPass(uint8_t mode, const TerrainLook& look, Octree& mesh) {
    if (look.levelOfDetail) {
        lod_.draw(mode, look, mesh);
        return;
    }
    resources_.useProgram(mode, look.waterHeight, look.heightScale);
    mesh.render();
}

void TerrainDrawing::countTriangles(const TerrainLook& look, Octree& mesh) {
    octree_struct* file = mesh.octree();
    // With view-frustum culling off the grid draws every face, so the whole mesh counts.
    if (globalSettings.disableVFC) {
        triangles_.fullDetail = OctreeFaceCount(file);
    } else if (!look.levelOfDetail) {
        triangles_.fullDetail = ListedTriangles(file, mesh.drawnNodes());
    } else {
        // The culling the grid's drawing would do at this pose, without drawing.
        triangles_.fullDetail = ListedTriangles(file, CullOctree(file, CurrentModelview(), scratchList_));
    }
    // With 500 faces in the visible nodes and 120 triangles in the selected patches, drawn is 120
    // and fullDetail 500.
    triangles_.drawn = look.levelOfDetail ? lod_.lod().selectedTriangles() : triangles_.fullDetail;
}
