/*
 * Holds the storage and startup values of the shared records, zero or empty throughout.
 */
#include "engine/Globals.h"

#include <algorithm>

_Info globalInfo{0, 0.0f, 0.0f, matrix44f(0.0f)};
Settings globalSettings{};
Scene* scene = nullptr;
std::vector<std::string> pressedKeys;

void RemovePressedKey(const std::string& code) {
    std::erase(pressedKeys, code);
}
