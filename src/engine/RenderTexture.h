#pragma once
// Draws a texture unlit and camera-independent into the view's lower-left corner.
#include <epoxy/gl.h>

#include <cstdint>

// A square of side pixels, cut to globalInfo.width x globalInfo.height. Leaves the texture bound,
// GL_REPLACE as environment mode, lighting on and GL_MODELVIEW selected.
void RenderTexture(GLuint texture, uint32_t side);
