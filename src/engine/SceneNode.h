#pragma once
// Base of every object in the scene: a position, a rotation in degrees, per-frame motion, an
// enabled flag, children and an optional target whose transformation it follows.
#include "engine/Types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SceneNode : public std::enable_shared_from_this<SceneNode> {
  public:
    SceneNode();
    virtual ~SceneNode() = default;

    // Multiplies the current GL matrix by the node's transformation, or by its inverse when
    // reverse is set. The low six bits of configuration name the three rotation slots.
    void transform(int32_t configuration, bool reverse) const;
    virtual void update();
    virtual void render();
    void reshape(const std::array<int, 2>& size);
    virtual void updateNode() {}
    virtual void renderNode() {}
    virtual void reshapeNode(const std::array<int, 2>& size) { (void)size; }

    // Unit direction in which the node looks.
    vector3f getLookAt() const;
    void setRotationFromLookAt(const vector3f& point);
    void setPositionByMovingForward(float distance);
    virtual std::string description() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    vector3f position() const { return position_; }
    void setPosition(const vector3f& position) { position_ = position; }
    vector3f rotation() const { return rotation_; }
    void setRotation(const vector3f& rotation) { rotation_ = rotation; }
    vector3f speed() const { return speed_; }
    void setSpeed(const vector3f& speed) { speed_ = speed; }
    vector3f angularSpeed() const { return angularSpeed_; }
    void setAngularSpeed(const vector3f& angularSpeed) { angularSpeed_ = angularSpeed; }
    const std::shared_ptr<SceneNode>& relativeModeTarget() const { return relativeModeTarget_; }
    void setRelativeModeTarget(std::shared_ptr<SceneNode> target) { relativeModeTarget_ = std::move(target); }
    int32_t relativeModeAxisConfiguration() const { return relativeModeAxisConfiguration_; }
    // One of the design's operations, kept by its name; nothing in the viewer calls it.
    void setRelativeModeAxisConfiguration(int32_t value) { relativeModeAxisConfiguration_ = value; }
    int32_t axisConfiguration() const { return axisConfiguration_; }
    void setAxisConfiguration(int32_t value) { axisConfiguration_ = value; }
    std::vector<std::shared_ptr<SceneNode>>& children() { return children_; }
    // One of the design's operations, kept by its name; nothing in the viewer calls it.
    void setChildren(std::vector<std::shared_ptr<SceneNode>> children) { children_ = std::move(children); }

  protected:
    // Class name shown by description().
    virtual const char* className() const { return "SceneNode"; }

  private:
    bool enabled_ = true;
    vector3f position_{0.0f};
    vector3f rotation_{0.0f};
    vector3f speed_{0.0f};
    vector3f angularSpeed_{0.0f};
    std::shared_ptr<SceneNode> relativeModeTarget_;
    int32_t relativeModeAxisConfiguration_ = 33;
    int32_t axisConfiguration_ = 33;
    std::vector<std::shared_ptr<SceneNode>> children_;
};
