/*
 * Keeps the GL viewport and projection in step with the lens values and the window size. The
 * setters and reshapeNode store what they are given and end in updateProjection, so each needs a
 * current GL context. The size lives in globalInfo, not in the camera.
 */
#include "engine/Camera.h"

#include "engine/Globals.h"

#include <cmath>
#include <epoxy/gl.h>

matrix44f PerspectiveProjection(float fovDegrees, float aspect, float nearPlane, float farPlane) {
    float fovy = 0.017453292f * fovDegrees;
    float h = 2.0f * nearPlane * std::tan(fovy / 2.0f);
    float right = h * aspect / 2.0f, left = -right;
    float top = h / 2.0f, bottom = -top;
    matrix44f m(0.0f);
    // The first index is the column, as glLoadMatrixf expects. With 45 degrees and a near plane of
    // 1, h is about 0.828 and m[1][1] about 2.414.
    m[0][0] = 2.0f * nearPlane / (right - left);
    m[1][1] = 2.0f * nearPlane / (top - bottom);
    m[2][0] = (right + left) / (right - left);
    m[2][1] = (top + bottom) / (top - bottom);
    m[2][2] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    // Puts -z into w, so the perspective divide shrinks what lies farther away.
    m[2][3] = -1.0f;
    m[3][2] = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
    return m;
}

// Every setter call rebuilds the projection, even with an unchanged value.
void Camera::setFov(float fov) {
    fov_ = fov;
    updateProjection();
}

void Camera::setNearPlane(float nearPlane) {
    nearPlane_ = nearPlane;
    updateProjection();
}

void Camera::setFarPlane(float farPlane) {
    farPlane_ = farPlane;
    updateProjection();
}

void Camera::reshapeNode(const std::array<int, 2>& size) {
    globalInfo.width = static_cast<float>(size[0]);
    globalInfo.height = static_cast<float>(size[1]);
    updateProjection();
}

void Camera::updateProjection() {
    glViewport(0, 0, static_cast<GLsizei>(globalInfo.width), static_cast<GLsizei>(globalInfo.height));
    glMatrixMode(GL_PROJECTION);
    globalInfo.projectionMatrix =
        PerspectiveProjection(fov_, globalInfo.width / globalInfo.height, nearPlane_, farPlane_);
    glLoadMatrixf(&globalInfo.projectionMatrix[0][0]);
    // Leaves the modelview matrix selected, so later matrix calls don't alter the projection.
    glMatrixMode(GL_MODELVIEW);
}

void Camera::applyCameraTransformation() const {
    transform(axisConfiguration(), true);
    if (relativeModeTarget()) {
        relativeModeTarget()->transform(relativeModeAxisConfiguration(), true);
    }
}
