#include "app/ViewScreenshot.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>

ViewScreenshot ViewScreenshot::capture() {
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    ViewScreenshot shot;
    shot.width = static_cast<uint32_t>(std::max(viewport[2], 0));
    shot.height = static_cast<uint32_t>(std::max(viewport[3], 0));
    const size_t rowBytes = static_cast<size_t>(shot.width) * 3;
    std::vector<uint8_t> bottomUp(rowBytes * shot.height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(viewport[0], viewport[1], viewport[2], viewport[3], GL_RGB, GL_UNSIGNED_BYTE,
                 bottomUp.data());
    shot.rgb.resize(bottomUp.size());
    for (uint32_t row = 0; row < shot.height; ++row) { // GL rows run bottom up
        std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>((shot.height - 1 - row) * rowBytes),
                    rowBytes, shot.rgb.begin() + static_cast<std::ptrdiff_t>(row * rowBytes));
    }
    return shot;
}
