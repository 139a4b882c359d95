#include "TerrainWorld.h"

#include "Globals.h"
#include "HeadlessContext.h"
#include "Scene.h"

TerrainWorld& SharedTerrainWorld() {
    static TerrainWorld world = [] {
        TerrainWorld made;
        testPlatform().clear();
        testPlatform().useBuildResources();
        made.terrain = std::make_shared<FractalTerrain>();
        made.terrain->awakeFromNib();
        Scene::sharedScene();
        made.simulation = std::make_shared<TerrainSimulation>();
        made.startupAlerts = testPlatform().alerts;
        return made;
    }();
    scene->setSimulator(world.simulation);
    scene->reshape({kHeadlessWidth, kHeadlessHeight});
    return world;
}
