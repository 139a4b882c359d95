#pragma once
// What lies under the mouse pointer in the render view: the depth buffer read back at the pointer,
// turned into a scene point, and the height-map sample under it. Updated after the scene is drawn
// and before the panel is, with the view's matrices still in GL. The depth is read only when the
// pointer, the view or what the terrain draws changed, through a pixel buffer, and taken a frame or
// so later, so the read never makes the frame wait for the GL.
#include "engine/DepthReadback.h"
#include "engine/Types.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

struct PointerSample {
    int column = 0; // of the height map
    int row = 0;
    float height = 0.0f; // the map's sample there
    float sceneX = 0.0f; // the point the pointer touches
    float sceneY = 0.0f;
};

class PointerProbe {
  public:
    // The pointer at (x, y) pixels from the view's top-left corner, or nothing when it is not over
    // the view; drawnRevision changes whenever the terrain is drawn otherwise (another map, scale...),
    // and heightMap is the map drawn at it. A depth read at an earlier revision is dropped unseen.
    void update(std::optional<std::array<float, 2>> pointer, uint64_t drawnRevision,
                std::span<const float> heightMap, uint16_t size);
    // The sample of the last depth taken; nothing off the terrain or away from the view.
    const std::optional<PointerSample>& sample() const { return sample_; }

  private:
    // Where a depth was asked for, with what the GL held then.
    struct Request {
        int windowX = 0;
        int windowY = 0;
        matrix44f modelview{1.0f};
        matrix44f projection{1.0f};
        std::array<int, 4> viewport{};
        uint64_t drawnRevision = 0;
        bool operator==(const Request&) const = default;
    };

    static std::optional<Request> requestFor(const std::array<float, 2>& pointer, uint64_t drawnRevision);
    static std::optional<PointerSample> sampleAt(const Request& request, float depth,
                                                 std::span<const float> heightMap, uint16_t size);

    DepthReadback readback_;
    std::optional<Request> pending_;
    std::optional<Request> shown_;
    std::optional<PointerSample> sample_;
};
