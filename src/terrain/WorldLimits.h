#pragma once
// The world's geometry and limits, written once: the ground every grid, export, probe and level of
// detail shares, the sides a map may have, and the ranges and start values of the viewer's controls,
// which the command line takes as well.
#include <cstdint>

// Every grid covers x and z from -kGroundExtent / 2 to kGroundExtent / 2 at y = 0, whatever its cell
// count; resources/terrain.vert maps the same extent onto the height texture.
inline constexpr float kGroundExtent = 512.0f;
inline constexpr float kGroundHalfExtent = kGroundExtent / 2.0f;

// Sides of a height map: the smallest and largest grid mesh, and the largest with "Large maps" on
// (drawn through the level of detail only). A source picture is at most kMaxHeightMapSize a side.
inline constexpr uint16_t kMinHeightMapSize = 16;
inline constexpr uint16_t kMaxHeightMapSize = 1024;
inline constexpr uint16_t kMaxLargeHeightMapSize = 8192;

// The range of one of the viewer's controls and the value it starts at.
struct ControlRange {
    float min;
    float max;
    float start;
};

// How the mesh is raised.
inline constexpr ControlRange kHeightScaleRange{0.0f, 90.0f, 60.0f};
inline constexpr ControlRange kWaterHeightRange{0.0f, 0.6f, 0.1f};
// The subdivision's noise factors h and f.
inline constexpr ControlRange kRoughnessRange{0.0f, 3.0f, 1.0f};
inline constexpr ControlRange kAmplitudeRange{0.0f, 2.0f, 0.5f};
// The level of detail's bound on the error seen on screen, in pixels.
inline constexpr ControlRange kLodToleranceRange{1.0f, 16.0f, 1.0f};
// Erosion: time steps, rain per cell and step (in map heights), strength, talus angle in degrees,
// the drainage's uplift per step (in map heights) and its area exponent.
inline constexpr ControlRange kErosionStepsRange{1.0f, 1000.0f, 120.0f};
inline constexpr ControlRange kRainRange{0.0f, 0.05f, 0.002f};
inline constexpr ControlRange kStrengthRange{0.0f, 1.0f, 0.5f};
inline constexpr ControlRange kTalusRange{5.0f, 85.0f, 35.0f};
inline constexpr ControlRange kUpliftRange{0.0f, 0.002f, 0.0001f};
inline constexpr ControlRange kAreaExponentRange{0.2f, 1.0f, 0.5f};
