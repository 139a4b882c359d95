/*
 * Leaves the terrain program bound with the grid's colour and highlights set, so the caller can
 * issue its own grid draw next.
 */
#include "GridFrame.h"

#include "app/FractalTerrain.h"
#include "engine/Globals.h"
#include "engine/Light.h"
#include "engine/Octree.h"
#include "engine/Scene.h"

#include <epoxy/gl.h>

void BeginGridFrame(const FractalTerrain& terrain, const Octree& material) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    // The camera comes before the lights because fixed-function GL transforms a light's position
    // by the modelview matrix current when it is set.
    scene->camera().applyCameraTransformation();
    for (const auto& light : scene->lights()) {
        light->render();
    }
    terrain.graphics().useProgram(terrain.look().renderMode, terrain.waterSlider.floatValue(),
                                  terrain.scaleSlider.floatValue());
    glColor4fv(material.color().data());
    glMaterialfv(GL_FRONT, GL_SPECULAR, material.specularColor().data());
    glMaterialf(GL_FRONT, GL_SHININESS, material.shininess());
}
