/*
 * Places a node in the scene through the GL matrix stack and passes update and render down the
 * tree of children. Position and rotation are shared by the motion in update, the matrices in
 * transform and the direction calculations. The order of rotation isn't fixed but packed into an
 * axis configuration, two bits per slot. Subclasses add their own behaviour through the
 * updateNode, renderNode and reshapeNode hooks.
 */
#include "engine/SceneNode.h"

#include "engine/Platform.h"
#include "engine/StringFormat.h"

#include <cinttypes>
#include <cmath>
#include <epoxy/gl.h>

namespace {
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

// Axis code of the rotation slot (0, 1, 2) of an axis configuration: 0 X, 1 Y, 2 Z, 3 none.
int AxisCode(int32_t configuration, int slot) {
    // The default 33 is binary 10 00 01, read from the low end: slot 0 gives 1 (Y), slot 1 gives 0
    // (X) and slot 2 gives 2 (Z).
    return (configuration >> (2 * slot)) & 3;
}

// The code must be 0 to 2, since it indexes both the rotation and the axis table; transform
// filters out 3.
void Rotate(int code, const vector3f& rotation, float sign) {
    static const float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    glRotatef(sign * rotation[code], axes[code][0], axes[code][1], axes[code][2]);
}

// Unsigned angle between two vectors, as atan2(|a x b|, a . b).
float UnsignedAngle(const vector3f& a, const vector3f& b) {
    // Neither vector needs to be normalised, and the result stays accurate near 0 and 180 degrees,
    // where an arccosine would lose precision.
    float crossLength = glm::length(glm::cross(a, b));
    float dot = glm::dot(a, b);
    return static_cast<float>(std::atan2(static_cast<double>(crossLength), static_cast<double>(dot)));
}
} // namespace

SceneNode::SceneNode() {
    children_.reserve(5);
}

// GL multiplies on the right, so in the forward case vertices are rotated first and then moved.
// With reverse set the angles are negated but the slots still run from 0 to 2, so undoing a
// forward transformation takes a configuration with the axes in opposite order: 18 (Z, X, Y) for
// 33 (Y, X, Z).
void SceneNode::transform(int32_t configuration, bool reverse) const {
    if (!reverse) {
        glTranslatef(position_.x, position_.y, position_.z);
    }
    for (int slot = 0; slot < 3; ++slot) {
        int code = AxisCode(configuration, slot);
        if (code != 3) {
            Rotate(code, rotation_, reverse ? -1.0f : 1.0f);
        }
    }
    if (reverse) {
        glTranslatef(-position_.x, -position_.y, -position_.z);
    }
}

void SceneNode::render() {
    glPushMatrix();
    if (relativeModeTarget_) {
        // Applied before the node's own transformation, so position and rotation count relative to
        // the target.
        relativeModeTarget_->transform(relativeModeAxisConfiguration_, false);
    }
    transform(axisConfiguration_, false);
    if (enabled_) {
        renderNode();
    }
    // Children are drawn even when this node is disabled, and inside the push and pop, so they
    // inherit its transformation without affecting siblings.
    for (const auto& child : children_) {
        child->render();
    }
    glPopMatrix();
}

void SceneNode::update() {
    if (enabled_) {
        updateNode();
        // Speeds are amounts per update, not per second. They are added after updateNode, so a
        // speed set there already counts in this frame.
        position_ += speed_;
        rotation_ += angularSpeed_;
    }
    for (const auto& child : children_) {
        child->update();
    }
}

void SceneNode::reshape(const std::array<int, 2>& size) {
    reshapeNode(size);
    for (const auto& child : children_) {
        child->reshapeNode(size);
    }
}

vector3f SceneNode::getLookAt() const {
    vector3f r = rotation_;
    if (relativeModeTarget_) {
        LogMessage("Warning: getLookAt for target mode probably broken");
        r += relativeModeTarget_->rotation();
    }
    float ax = r.x * kDegreesToRadians;
    float ay = r.y * kDegreesToRadians;
    float az = r.z * kDegreesToRadians;
    float sx = std::sin(ax), cx = std::cos(ax);
    float sy = std::sin(ay), cy = std::cos(ay);
    float sz = std::sin(az), cz = std::cos(az);
    // The direction (0, 0, -1) turned about X, then Y, then Z. No rotation gives (0, 0, -1); 90
    // degrees about Y gives (-1, 0, 0).
    return {-(sy * cx * cz + sx * sz), -(sy * cx * sz - sx * cz), -cx * cy};
}

void SceneNode::setRotationFromLookAt(const vector3f& point) {
    vector3f d = point - position_;
    vector3f horizontal(d.x, 0.0f, d.z);
    float yaw = UnsignedAngle(vector3f(0.0f, 0.0f, -1.0f), horizontal) * kRadiansToDegrees;
    float pitch = UnsignedAngle(horizontal, d) * kRadiansToDegrees;
    // The angles are unsigned, so the signs come from d. A point straight along +X gives a yaw of
    // 90, stored as -90, which getLookAt turns back into (1, 0, 0). Roll is reset to 0.
    rotation_ = {d.y > 0.0f ? pitch : -pitch, d.x > 0.0f ? -yaw : yaw, 0.0f};
}

void SceneNode::setPositionByMovingForward(float distance) {
    // The direction has unit length, so distance is in scene units; a negative one moves
    // backwards.
    position_ += getLookAt() * distance;
}

std::string SceneNode::description() const {
    std::string childList = "(";
    for (size_t i = 0; i < children_.size(); ++i) {
        childList += (i == 0 ? "" : ", ") + children_[i]->description();
    }
    childList += ")";
    return FormatString("<%s 0x%08" PRIxPTR ">\n position: %f %f %f\n rotation: %f %f %f \n children:%s",
                        className(), reinterpret_cast<uintptr_t>(this), position_.x, position_.y, position_.z,
                        rotation_.x, rotation_.y, rotation_.z, childList.c_str());
}
