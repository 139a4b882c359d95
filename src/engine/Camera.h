#pragma once
// The perspective camera: field of view and clipping distances, viewport and projection on every
// size change, and the reversed node transformation as the view transformation of each frame.
#include "engine/SceneNode.h"

class Camera : public SceneNode {
  public:
    Camera() = default;

    float fov() const { return fov_; }
    void setFov(float fov);
    float nearPlane() const { return nearPlane_; }
    // One of the design's operations, kept by its name; nothing in the viewer calls it.
    void setNearPlane(float nearPlane);
    float farPlane() const { return farPlane_; }
    void setFarPlane(float farPlane);

    void reshapeNode(const std::array<int, 2>& size) override;
    // Sets the viewport and loads the projection into GL and globalInfo.
    void updateProjection();
    void applyCameraTransformation() const;

  protected:
    const char* className() const override { return "Camera"; }

  private:
    float fov_ = 45.0f;
    float nearPlane_ = 1.0f;
    float farPlane_ = 8000.0f;
};

// The perspective matrix of a vertical field of view in degrees, right-handed, depth -1 to 1.
matrix44f PerspectiveProjection(float fovDegrees, float aspect, float nearPlane, float farPlane);
