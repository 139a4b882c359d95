#pragma once
// What lies under the mouse pointer in the render view: the depth buffer read back at the pointer,
// turned into a scene point, and the height-map sample under it. Read after the scene is drawn and
// before the panel is, with the view's matrices still in GL.
#include <cstdint>
#include <optional>
#include <span>

struct PointerSample {
    int column = 0; // of the height map
    int row = 0;
    float height = 0.0f; // the map's sample there
    float sceneX = 0.0f; // the point the pointer touches
    float sceneY = 0.0f;
    float sceneZ = 0.0f;
};

// The pointer at (x, y) pixels from the view's top-left corner; nothing off the terrain.
std::optional<PointerSample> ProbePointer(float x, float y, std::span<const float> heightMap, uint16_t size);
