#pragma once
// The application's simulation: on creation it assembles the scene (TerrainSceneAssembly), then it
// flies the camera: the wheel sets the forward speed per frame, drags turn it, held
// camera keys move it (KeyFlight) a distance per second, measured on its clock.
#include "engine/Simulation.h"

#include <functional>
#include <optional>

class TerrainSimulation : public Simulation, public MouseDraggedHandler, public ScrollWheelHandler {
  public:
    TerrainSimulation();
    // The scene's simulation when it is the terrain's; nothing otherwise.
    static TerrainSimulation* current();

    void update() override;
    void render() override {}
    void scrollWheel(const MouseEvent& event) override;
    void mouseDragged(const MouseEvent& event) override;
    void stopCamera();
    void resetCamera();

    float speed() const { return speed_; }
    // The clock the keys' flight is timed on, in seconds (the steady clock unless a test sets one).
    void useClock(std::function<double()> clock);
    static double steadySeconds();

  private:
    double secondsSinceLastUpdate();

    float speed_ = 0.0f;
    std::function<double()> clock_ = steadySeconds;
    std::optional<double> lastUpdate_;
};

// Makes "TerrainSimulation" known to CreateSimulationNamed.
void RegisterTerrainSimulation();
