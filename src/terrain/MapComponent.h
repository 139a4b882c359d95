#pragma once
// A map's value v (0 to largest, or a rounding error below 0) as its stored component: v rounded
// half away from zero, as std::lround rounds it, but in a form the loop vectoriser takes (v + 0.5
// is exact in double for any float v under 2^24).
#include <cstdint>

template <class Component> Component RoundedComponent(float v) {
    return static_cast<Component>(static_cast<int32_t>(static_cast<double>(v) + 0.5));
}
