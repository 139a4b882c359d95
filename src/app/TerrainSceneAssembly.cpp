/*
 * Fills the global scene, which must already exist, and prepares the simulation passed in. It is
 * called from that simulation's constructor, so only what the member initialisers have set can be
 * relied on here.
 */
#include "app/TerrainSceneAssembly.h"

#include "app/FractalTerrain.h"
#include "app/TerrainSimulation.h"
#include "engine/Globals.h"
#include "engine/Light.h"
#include "engine/Platform.h"
#include "engine/Scene.h"

#include <memory>

namespace {
constexpr int32_t kCameraAxisConfiguration = 36; // X, then Y, then Z
} // namespace

void AssembleTerrainScene(TerrainSimulation& simulation) {
    // Created while the modelview is the identity, so the GL light sits at the eye.
    auto light = std::make_shared<Light>();
    light->setPosition(vector3f(0.0f, 70.0f, 0.0f));
    scene->lights().insert(light);
    if (gFractalTerrain != nullptr) {
        // shared_from_this() needs the terrain to be owned by a shared_ptr already; the scene
        // becomes a further owner.
        scene->objects().push_back(gFractalTerrain->shared_from_this());
    }
    scene->camera().setAxisConfiguration(kCameraAxisConfiguration);
    simulation.resetCamera();
    globalSettings.disableVBLSync = 1;
    if (gFractalTerrain != nullptr) {
        // The terrain is optional: without one, the light and the camera are still set up.
        gFractalTerrain->rebuild(&simulation);
    }
    if (globalInfo.gpuVendor == 1) {
        CurrentPlatform().runAlert(
            "Warning",
            "NOTE:\tATI videocards have a problem with Hillscape as of Mac OS X 10.5.6. "
            "Maybe future system updates resolve driver problems and thus fix Hillscape",
            "I'll use it at my own risk");
    }
}
