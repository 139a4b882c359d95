#pragma once
// Shared records that the engine's parts read and write once per frame.
#include "engine/Types.h"

#include <cstdint>
#include <string>
#include <vector>

class Scene;

struct _Info {
    int32_t gpuVendor; // 2 NVIDIA, 1 any other vendor, 0 before the scene exists
    float width;       // render view size in pixels (whole numbers)
    float height;
    matrix44f projectionMatrix;
};

struct Settings {
    uint8_t disableVFC;
    uint8_t disableVBLSync;
    uint8_t wireframe;
    uint8_t displayOctree;
    uint8_t displayNormals;
};

extern _Info globalInfo;
extern Settings globalSettings;
extern Scene* scene;
// Decimal character codes of the keys that are down, in key-down order; duplicates from key repeat.
extern std::vector<std::string> pressedKeys;

// Removes every entry equal to code.
void RemovePressedKey(const std::string& code);
