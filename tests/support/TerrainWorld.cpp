/*
 * Assembles terrain, scene and simulation once and hands the same world to each caller. Start-up
 * values are copied during assembly, so tests can check them after others have moved the camera or
 * light. Later calls restore only the simulator and the frame size.
 */
#include "support/TerrainWorld.h"

#include "engine/Globals.h"
#include "engine/Light.h"
#include "engine/Scene.h"
#include "support/HeadlessContext.h"

#include <epoxy/gl.h>

TerrainWorld& SharedTerrainWorld() {
    static TerrainWorld world = [] {
        TerrainWorld made;
        // Cleared first, so that startupAlerts holds just the alerts of this assembly.
        testPlatform().clear();
        testPlatform().useBuildResources();
        made.terrain = std::make_shared<FractalTerrain>();
        made.terrain->awakeFromNib();
        Scene::sharedScene();
        // As in the viewer, the light is created under an identity modelview: it sits at the eye.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        made.simulation = std::make_shared<TerrainSimulation>();
        made.startupAlerts = testPlatform().alerts;
        made.startupSettings = globalSettings;
        made.startupCameraPosition = scene->camera().position();
        made.startupCameraRotation = scene->camera().rotation();
        made.startupSpeed = made.simulation->speed();
        // With another number of lights the position keeps its default, and an empty collection is
        // not dereferenced.
        if (scene->lights().size() == 1) {
            made.startupLightPosition = (*scene->lights().begin())->position();
        }
        glGetLightfv(GL_LIGHT0, GL_POSITION, made.startupLightEyePosition.data());
        return made;
    }();
    scene->setSimulator(world.simulation);
    scene->reshape({kHeadlessWidth, kHeadlessHeight});
    return world;
}
