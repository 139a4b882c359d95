#include "engine/RenderTexture.h"

#include "engine/Globals.h"

namespace {

void PushIdentity(GLenum matrixMode) {
    glMatrixMode(matrixMode);
    glPushMatrix();
    glLoadIdentity();
}

// Right or top edge in normalised device coordinates of an extent cut to the view.
float ClippedEdge(float side, float viewExtent) {
    const float pixels = static_cast<float>(static_cast<int32_t>(side <= viewExtent ? side : viewExtent));
    return pixels / viewExtent * 2.0f - 1.0f;
}

} // namespace

void RenderTexture(GLuint texture, uint32_t side) {
    glBindTexture(GL_TEXTURE_2D, texture);
    PushIdentity(GL_PROJECTION);
    PushIdentity(GL_MODELVIEW);
    PushIdentity(GL_TEXTURE);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // A depth texture would otherwise be compared instead of shown.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);

    const float sideLength = static_cast<float>(side);
    const float x = ClippedEdge(sideLength, globalInfo.width);
    const float y = ClippedEdge(sideLength, globalInfo.height);
    // Counter-clockwise, so back-face culling keeps it.
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-1.0f, -1.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(x, -1.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(x, y);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(-1.0f, y);
    glEnd();

    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
