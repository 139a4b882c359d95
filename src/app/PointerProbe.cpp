/*
 * Turns the pointer into a depth request, and a depth that arrives later into a height-map sample.
 * Each update first takes a finished depth and matches it with pending_, then decides whether the
 * present pointer, view and revisions need another read. shown_ is the request behind the last
 * depth accepted, and sample_ is what that depth gave.
 */
#include "app/PointerProbe.h"

#include "engine/GLResources.h"
#include "engine/Globals.h"
#include "terrain/HeightRead.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

void PointerProbe::update(std::optional<std::array<float, 2>> pointer, DrawnRevisions drawn,
                          std::span<const float> heightMap, uint16_t size) {
    if (std::optional<float> depth = readback_.take(); depth && pending_) {
        if (pending_->drawn.map == drawn.map) {
            // The sample may be empty, over the sky for example, yet shown_ is still set, so a
            // still pointer there does not ask again.
            sample_ = sampleAt(*pending_, *depth, heightMap, size);
            shown_ = pending_;
        }
        pending_.reset();
    }
    const std::optional<Request> request = pointer ? requestFor(*pointer, drawn) : std::nullopt;
    // Clearing pending_ too means that a depth arriving after the pointer left finds no request
    // and is ignored.
    if (!request || size == 0) {
        sample_.reset();
        shown_.reset();
        pending_.reset();
        held_ = false;
        return;
    }
    // With shown_ read at map 4 and map 5 now drawn, the sample stays and counts as held until a
    // depth asked for at the current map is taken.
    held_ = sample_ && shown_ && shown_->drawn.map != drawn.map;
    // A still pointer over a still view of the same terrain reads nothing.
    if (request != (pending_ ? pending_ : shown_)) {
        // The request is stored with its matrices, since the view may have moved by the time its
        // depth arrives.
        readback_.request(request->windowX, request->windowY);
        pending_ = request;
    }
}

std::optional<PointerProbe::Request> PointerProbe::requestFor(const std::array<float, 2>& pointer,
                                                              DrawnRevisions drawn) {
    Request request;
    request.drawn = drawn;
    request.viewport = CurrentViewport();
    const float windowX = std::floor(pointer[0]);
    // GL counts rows from the bottom: in a view 600 pixels high, pointer y 0 becomes row 599 and y
    // 599 becomes row 0, while y 600 gives -1 and is refused.
    const float windowY = static_cast<float>(request.viewport[3]) - 1.0f - std::floor(pointer[1]);
    if (windowX < 0.0f || windowY < 0.0f || windowX >= static_cast<float>(request.viewport[2])) {
        return std::nullopt;
    }
    request.windowX = static_cast<int>(windowX);
    request.windowY = static_cast<int>(windowY);
    request.modelview = CurrentModelview();
    request.projection = globalInfo.projectionMatrix;
    return request;
}

std::optional<PointerSample> PointerProbe::sampleAt(const Request& request, float depth,
                                                    std::span<const float> heightMap, uint16_t size) {
    if (depth >= 1.0f) {
        return std::nullopt; // nothing drawn there
    }
    const std::array<int, 4>& viewport = request.viewport;
    // The added 0.5 aims at the pixel's centre.
    const glm::vec3 point = glm::unProject(glm::vec3(static_cast<float>(request.windowX) + 0.5f,
                                                     static_cast<float>(request.windowY) + 0.5f, depth),
                                           request.modelview, request.projection,
                                           glm::vec4(viewport[0], viewport[1], viewport[2], viewport[3]));
    const std::optional<MapCell> cell = MapCellAt(point.x, point.z, size);
    // The map must hold size * size samples, or the cell's row and column could index past its
    // end.
    if (!cell || heightMap.size() != static_cast<size_t>(size) * size) {
        return std::nullopt;
    }
    return PointerSample{cell->column, cell->row, HeightTexel({heightMap, size}, cell->row, cell->column),
                         point.x, point.y};
}
