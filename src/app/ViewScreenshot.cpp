/*
 * Copies the viewport's pixels from GL into a picture that owns them.
 */
#include "app/ViewScreenshot.h"

#include "engine/GLResources.h"

ViewScreenshot ViewScreenshot::capture() {
    RgbPixels pixels = ReadViewportRgb();
    return ViewScreenshot{pixels.width, pixels.height, std::move(pixels.rgb)};
}
