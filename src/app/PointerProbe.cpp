#include "app/PointerProbe.h"

#include "engine/Globals.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <array>
#include <cmath>

namespace {
// The grid meshes cover -256 to 256 in x and z.
constexpr float kGridHalfExtent = 256.0f;
} // namespace

std::optional<PointerSample> ProbePointer(float x, float y, std::span<const float> heightMap, uint16_t size) {
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    const float windowX = std::floor(x);
    const float windowY = static_cast<float>(viewport[3]) - 1.0f - std::floor(y);
    if (size == 0 || windowX < 0.0f || windowY < 0.0f || windowX >= static_cast<float>(viewport[2])) {
        return std::nullopt;
    }
    GLfloat depth = 1.0f;
    glReadPixels(static_cast<GLint>(windowX), static_cast<GLint>(windowY), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT,
                 &depth);
    if (depth >= 1.0f) {
        return std::nullopt; // nothing drawn there
    }
    glm::mat4 modelview(1.0f);
    glGetFloatv(GL_MODELVIEW_MATRIX, glm::value_ptr(modelview));
    const glm::vec3 point = glm::unProject(glm::vec3(windowX + 0.5f, windowY + 0.5f, depth), modelview,
                                           globalInfo.projectionMatrix,
                                           glm::vec4(viewport[0], viewport[1], viewport[2], viewport[3]));
    const float cells = static_cast<float>(size) / (2.0f * kGridHalfExtent);
    const int column = static_cast<int>(std::floor((point.x + kGridHalfExtent) * cells));
    const int row = static_cast<int>(std::floor((point.z + kGridHalfExtent) * cells));
    if (column < 0 || row < 0 || column >= size || row >= size ||
        heightMap.size() != static_cast<size_t>(size) * size) {
        return std::nullopt;
    }
    return PointerSample{column,  row,     heightMap[static_cast<size_t>(row) * size + column],
                         point.x, point.y, point.z};
}
