#pragma once
// The render view's pixels as they stand in the back buffer: read after the scene is drawn and
// before the panel is, so the picture shows the terrain without the panel, at the view's size.
#include <cstdint>
#include <vector>

struct ViewScreenshot {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb; // top row first

    // Reads the viewport's rectangle of the current framebuffer; needs the GL context current.
    static ViewScreenshot capture();
};
