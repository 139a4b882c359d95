/*
 * Draws the terrain as many copies of one grid mesh, each placed and morphed by uniforms set just
 * before its draw call. select() takes the current modelview and projection, has the level of
 * detail choose the patches and keeps the eye's position. draw() then uploads that same position
 * and walks the patches of that selection, so select() has to come first in a frame. Both calls
 * need the same look, because the height scale and water height go once to the selection and once
 * to the program, and the morph fits only when the two agree.
 */
#include "app/TerrainLodDrawing.h"

#include "app/TerrainDrawing.h"
#include "app/TerrainGLResources.h"
#include "engine/FrustumCulling.h"
#include "engine/GLResources.h"
#include "engine/Globals.h"
#include "engine/Octree.h"
#include "engine/OverlayLines.h"

#include <algorithm>

void TerrainLodDrawing::heightMapChanged(const std::vector<float>& heightMap, uint16_t heightMapSize,
                                         bool linear) {
    lod_.setHeightMap(heightMap, heightMapSize, linear);
}

void TerrainLodDrawing::select(const TerrainLook& look) {
    // The node errors at hand belong to a filter as well as to a water height (see hasErrorsFor),
    // so the filter stays as it is while new errors are made elsewhere.
    if (!look.errorsOnTheirWay) {
        lod_.setLinearFiltering(look.bilinear);
    }
    const matrix44f modelview = CurrentModelview();
    float planes[6][4];
    ExtractFrustumPlanes(modelview, globalInfo.projectionMatrix, planes);
    LodView view;
    // The modelview maps world to eye space, so the last column of its inverse is the eye in world
    // coordinates: a modelview that only moves by (0, -250, 0) gives (0, 250, 0).
    camera_ = vector3f(glm::inverse(modelview)[3]);
    view.camera = camera_;
    // The planes live on this function's stack, so the pointer is good only until this function
    // returns.
    view.planes = globalSettings.disableVFC ? nullptr : planes;
    view.projection = globalInfo.projectionMatrix;
    view.viewportHeight = globalInfo.height;
    view.heightScale = look.heightScale;
    view.waterHeight = look.waterHeight;
    view.tolerance = look.chosen.lodTolerance;
    view.keepErrors = look.errorsOnTheirWay;
    lod_.select(view);
}

const LodPatchMesh& TerrainLodDrawing::patchMesh() {
    // Meshes are kept by cell count, so going back to an earlier map size makes no new one. The
    // unique_ptr keeps each mesh in place when the vector grows, so a reference handed out earlier
    // stays valid.
    auto found = std::find_if(patchMeshes_.begin(), patchMeshes_.end(),
                              [&](const auto& mesh) { return mesh->cells() == lod_.patchCells(); });
    if (found != patchMeshes_.end()) {
        return **found;
    }
    patchMeshes_.push_back(std::make_unique<LodPatchMesh>(lod_.patchCells()));
    return *patchMeshes_.back();
}

void TerrainLodDrawing::setFrameUniforms(GLuint program, const TerrainLook& look) const {
    SetUniform(program, "waterHeight", look.waterHeight);
    SetUniform(program, "heightScale", look.heightScale);
    SetUniform(program, "heightTextureSize", static_cast<float>(lod_.mapSize()));
    SetUniform(program, "patchCells", static_cast<float>(lod_.patchCells()));
    SetUniform(program, "morphGrowth", TerrainLod::kMorphGrowth);
    // glUniform calls act on the program in use, so draw() has to call glUseProgram before this.
    glUniform3f(glGetUniformLocation(program, "cameraPosition"), camera_.x, camera_.y, camera_.z);
}

void TerrainLodDrawing::drawPatches(GLuint program, const LodPatchMesh& mesh) const {
    // The locations are the same for each patch of one program, so they are looked up once,
    // outside the loop.
    const GLint origin = glGetUniformLocation(program, "patchOrigin");
    const GLint spacing = glGetUniformLocation(program, "patchSpacing");
    const GLint starts = glGetUniformLocation(program, "morphStarts");
    const GLint side = glGetUniformLocation(program, "morphSide");
    mesh.bind();
    for (const LodPatch& patch : lod_.patches()) {
        glUniform2f(origin, patch.originX, patch.originZ);
        glUniform1f(spacing, patch.spacing);
        glUniform4fv(starts, 1, patch.morphStarts.data());
        glUniform1f(side, patch.morphSide);
        // The mask picks quarters of the grid: 5 has bits 0 and 2 set, which are the two quarters
        // in the lower half of x.
        mesh.drawQuadrants(patch.quadrants);
    }
    LodPatchMesh::unbind();
}

void TerrainLodDrawing::draw(uint8_t mode, const TerrainLook& look, const Octree& material) {
    const GLuint lodProgram = resources_.lodProgram(mode);
    const LodPatchMesh& mesh = patchMesh();
    glUseProgram(lodProgram);
    setFrameUniforms(lodProgram, look);
    if (globalSettings.wireframe) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    }
    glColor4fv(material.color().data());
    glMaterialfv(GL_FRONT, GL_SPECULAR, material.specularColor().data());
    glMaterialf(GL_FRONT, GL_SHININESS, material.shininess());
    drawPatches(lodProgram, mesh);
    if (globalSettings.displayOctree) {
        drawBoxes();
    }
    if (globalSettings.displayNormals) {
        drawNormals();
    }
    // The polygon mode is context-wide state; left at lines, it would carry over to whatever is
    // drawn next. The overlays above are still drawn under it.
    if (globalSettings.wireframe) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
}

// The boxes the selection and the culling tested, one per drawn patch.
void TerrainLodDrawing::drawBoxes() const {
    GLint program = BeginOverlay(100, 0, 0);
    for (const LodPatch& patch : lod_.patches()) {
        // A patch of 32 cells with a spacing of 2 is 64 world units wide.
        const float side = patch.spacing * static_cast<float>(lod_.patchCells());
        RenderAABB(patch.originX, patch.minY, patch.originZ, patch.originX + side, patch.maxY,
                   patch.originZ + side);
    }
    EndOverlay(program);
}

// As on the grid meshes: the flat patch grid's upward normals at its vertices.
void TerrainLodDrawing::drawNormals() const {
    GLint program = BeginOverlay(100, 100, 100);
    const uint32_t cells = lod_.patchCells();
    for (const LodPatch& patch : lod_.patches()) {
        // The bound is inclusive because n cells have n + 1 vertices a side: 32 cells give 33 x 33
        // = 1089 lines per patch.
        for (uint32_t z = 0; z <= cells; ++z) {
            for (uint32_t x = 0; x <= cells; ++x) {
                const float px = patch.originX + static_cast<float>(x) * patch.spacing;
                const float pz = patch.originZ + static_cast<float>(z) * patch.spacing;
                glVertex3f(px, 0.0f, pz);
                glVertex3f(px, 1.0f / kNormalLineScale, pz);
            }
        }
    }
    EndOverlay(program);
}
