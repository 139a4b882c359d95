#pragma once
// A scene node owning one fixed-function GL light, numbered in creation order; at most eight per run.
#include "engine/SceneNode.h"

class Light : public SceneNode {
  public:
    Light();
    ~Light() override;

  protected:
    const char* className() const override { return "Light"; }
};
