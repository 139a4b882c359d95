#pragma once
// The application's simulation: assembles the scene (light, terrain, camera pose, first build)
// and then flies the camera: the wheel sets the forward speed, drags turn it, held camera keys
// move it (KeyFlight).
#include "engine/Simulation.h"

class TerrainSimulation : public Simulation, public MouseDraggedHandler, public ScrollWheelHandler {
  public:
    TerrainSimulation();

    void update() override;
    void render() override {}
    void scrollWheel(const MouseEvent& event) override;
    void mouseDragged(const MouseEvent& event) override;
    void stopCamera();
    void resetCamera();

    float speed() const { return speed_; }

  private:
    float speed_ = 0.0f;
};

// Makes "TerrainSimulation" known to CreateSimulationNamed.
void RegisterTerrainSimulation();
