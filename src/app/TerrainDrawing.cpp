#include "app/TerrainDrawing.h"

#include "app/TerrainGLResources.h"
#include "app/TerrainMeshCache.h"
#include "engine/Globals.h"
#include "engine/Octree.h"
#include "engine/RenderTexture.h"

void TerrainDrawing::draw(const TerrainLook& look, size_t meshIndex, GLuint heightTexture,
                          uint16_t heightMapSize) {
    globalSettings.wireframe = look.renderMode == 0 ? 1 : 0;
    resources_.useProgram(look.renderMode, look.waterHeight, look.heightScale);
    Octree& mesh = meshes_.mesh(meshIndex);
    mesh.render();
    if (look.renderMode != 0 && look.addWireframe) {
        globalSettings.wireframe = 1;
        glDisable(GL_DEPTH_TEST);
        resources_.useProgram(0, look.waterHeight, look.heightScale);
        mesh.render();
        glEnable(GL_DEPTH_TEST);
    }
    glUseProgram(0);
    if (look.overlayHeightmap) {
        RenderTexture(heightTexture, heightMapSize);
    }
    glFinish();
}
