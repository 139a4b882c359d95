#pragma once
// The camera keys held in pressedKeys: W/S or Up/Down fly forward and back, A/D or Left/Right
// sideways, Q/E down and up, Shift faster. Each is -1, 0 or 1; opposite keys cancel.
#include "engine/Types.h"

#include <string>
#include <vector>

struct KeyFlight {
    int forward = 0;
    int right = 0;
    int up = 0;
    bool fast = false;

    static KeyFlight fromPressedKeys(const std::vector<std::string>& keys);
    // This frame's movement for a camera looking along look: forward along it, sideways level
    // with the ground, up and down along the world's y axis, step units per key (five times with Shift).
    vector3f movement(const vector3f& look, float step) const;
};
