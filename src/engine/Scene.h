#pragma once
// The engine's root: checks the GL version, sets the fixed render state, owns camera, lights,
// objects and simulation, and runs the per-frame update and render cycle.
#include "engine/Camera.h"
#include "engine/LightSet.h"
#include "engine/Simulation.h"

#include <memory>
#include <string>
#include <vector>

class Scene {
  public:
    // Creates the scene on the first call; needs a current GL context.
    static Scene* sharedScene();

    void reshape(const std::array<int, 2>& size);
    void update();
    void render();
    void processKeys();

    Camera& camera() { return *camera_; }
    LightSet& lights() { return lights_; }
    void setLights(LightSet::Lights lights) { lights_.assign(std::move(lights)); }
    std::vector<std::shared_ptr<SceneNode>>& objects() { return objects_; }
    void setObjects(std::vector<std::shared_ptr<SceneNode>> objects) { objects_ = std::move(objects); }
    const std::shared_ptr<Simulation>& simulator() const { return simulator_; }
    void setSimulator(std::shared_ptr<Simulation> simulator) { simulator_ = std::move(simulator); }

  private:
    Scene();

    std::unique_ptr<Camera> camera_;
    LightSet lights_;
    std::vector<std::shared_ptr<SceneNode>> objects_;
    std::shared_ptr<Simulation> simulator_;
};

// The major version from the first character of a GL version string (0 when not a digit).
int GLMajorVersion(const char* version);
// Ends the program unless the version string names OpenGL 2 or later.
void CheckGLVersion(const char* version);
// 2 for a vendor string beginning with "NVIDIA", 1 for any other.
int32_t GPUVendorFromString(const char* vendor);
