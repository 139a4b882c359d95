#pragma once
// The terrain application assembled on the test host, once per test binary: the simulation
// creates the run's light, and light numbers are never reused, so a second one would not do.
#include "app/FractalTerrain.h"
#include "app/TerrainSimulation.h"
#include "engine/Globals.h"
#include "support/TestPlatform.h"

#include <array>
#include <memory>
#include <vector>

struct TerrainWorld {
    std::shared_ptr<FractalTerrain> terrain;
    std::shared_ptr<TerrainSimulation> simulation;
    // Alerts shown while the world was assembled.
    std::vector<RecordedAlert> startupAlerts;
    // The shared settings right after start-up; later tests may change them.
    Settings startupSettings{};
    // The camera, its speed and the light right after start-up, before any test moved them.
    vector3f startupCameraPosition{};
    vector3f startupCameraRotation{};
    float startupSpeed = -1.0f;
    vector3f startupLightPosition{};
    std::array<float, 4> startupLightEyePosition{};
};

// Builds the world on first use with the build tree's resources; needs the GL context current.
// Installs the world's simulation in the scene again on every call.
TerrainWorld& SharedTerrainWorld();
