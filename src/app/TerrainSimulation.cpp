/*
 * Moves the scene's camera once per update: first by the wheel's speed, a distance per call, then
 * by the held keys, a distance per second. The seconds come from a replaceable clock and are
 * bounded, so a stall can't throw the camera far. Everything goes through the global scene, which
 * must exist before the constructor runs.
 */
#include "app/TerrainSimulation.h"

#include "app/KeyFlight.h"
#include "app/TerrainSceneAssembly.h"
#include "engine/Globals.h"
#include "engine/Scene.h"
#include "engine/SimulationRegistry.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {
const vector3f kStartPosition(300.0f, 250.0f, 0.0f);
const vector3f kStartRotation(-45.0f, 90.0f, 0.0f);
// Distance a held camera key flies per second: the 512-unit terrain in about four seconds, 2 units
// a frame at the nominal 60 Hz, at any frame rate.
constexpr double kKeySpeed = 120.0;
constexpr double kNominalFrame = 1.0 / 60.0;
// A frame that took longer (a rebuild, a stall) flies no further than one this long.
constexpr double kLongestKeyFrame = 0.5;
} // namespace

TerrainSimulation::TerrainSimulation() {
    AssembleTerrainScene(*this);
}

TerrainSimulation* TerrainSimulation::current() {
    // The cast gives null both for another kind of simulation and for an empty simulator.
    return scene != nullptr ? dynamic_cast<TerrainSimulation*>(scene->simulator().get()) : nullptr;
}

void TerrainSimulation::update() {
    Camera& camera = scene->camera();
    camera.setPositionByMovingForward(speed_);
    const KeyFlight flight = KeyFlight::fromPressedKeys(pressedKeys);
    // A frame of 1/60 s gives a step of 2 units; the longest counted frame, 0.5 s, gives 60.
    const float step = static_cast<float>(kKeySpeed * secondsSinceLastUpdate());
    camera.setPosition(camera.position() + flight.movement(camera.getLookAt(), step));
}

double TerrainSimulation::secondsSinceLastUpdate() {
    const double now = clock_();
    // The first call has no earlier time and counts as a nominal frame. A clock that went
    // backwards counts as 0 seconds, not as a flight in reverse.
    const double seconds =
        lastUpdate_ ? std::clamp(now - *lastUpdate_, 0.0, kLongestKeyFrame) : kNominalFrame;
    lastUpdate_ = now;
    return seconds;
}

void TerrainSimulation::useClock(std::function<double()> clock) {
    clock_ = std::move(clock);
    // Times of two clocks can't be compared, so the next update starts over with a nominal frame.
    lastUpdate_.reset();
}

double TerrainSimulation::steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void TerrainSimulation::scrollWheel(const MouseEvent& event) {
    // A delta of 50 adds 0.5 to the speed. The sum has no bounds and may go below zero.
    speed_ = static_cast<float>(static_cast<double>(event.deltaY) / 100.0 + static_cast<double>(speed_));
}

void TerrainSimulation::mouseDragged(const MouseEvent& event) {
    Camera& camera = scene->camera();
    vector3f rotation = camera.rotation();
    // Horizontal drags change the angle about y, vertical ones the angle about x; a delta of 30
    // lowers the angle by 3.
    rotation.y =
        static_cast<float>(static_cast<double>(event.deltaX) / -10.0 + static_cast<double>(rotation.y));
    rotation.x =
        static_cast<float>(static_cast<double>(event.deltaY) / -10.0 + static_cast<double>(rotation.x));
    camera.setRotation(rotation);
}

void TerrainSimulation::stopCamera() {
    speed_ = 0.0f;
}

void TerrainSimulation::resetCamera() {
    Camera& camera = scene->camera();
    camera.setPosition(kStartPosition);
    camera.setRotation(kStartRotation);
    speed_ = 0.0f;
}

void RegisterTerrainSimulation() {
    RegisterSimulationClass("TerrainSimulation", [] { return std::make_shared<TerrainSimulation>(); });
}
