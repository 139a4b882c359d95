#pragma once
// What lies under the mouse pointer in the render view: the depth buffer read back at the pointer,
// turned into a scene point, and the height-map sample under it. Updated after the scene is drawn
// and before the panel is, with the view's matrices still in GL. The depth is read only when the
// pointer, the view or what the terrain draws changed, through a pixel buffer, and taken a frame or
// so later, so the read never makes the frame wait for the GL. While the map is drawn another way on
// every frame (a height scale dragged) the sample follows, a frame behind; while the map itself changes
// on every frame (an erosion shown as it runs) the last sample is held, and says so.
#include "engine/DepthReadback.h"
#include "engine/Types.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

// What the frames draw: any change of it, and changes of the height map alone.
struct DrawnRevisions {
    uint64_t drawing = 0;
    uint64_t map = 0;
    bool operator==(const DrawnRevisions&) const = default;
};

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
    // the view; heightMap is the map drawn at drawn.map. A depth read of another map is dropped
    // unseen: its point would be placed on a surface it does not belong to. One read of the same map
    // drawn another way gives the cell the pointer touched a frame ago and this map's sample there.
    void update(std::optional<std::array<float, 2>> pointer, DrawnRevisions drawn,
                std::span<const float> heightMap, uint16_t size);
    // The sample of the last depth taken; nothing off the terrain or away from the view.
    const std::optional<PointerSample>& sample() const { return sample_; }
    // Whether the sample is of a map no longer drawn, none of the new one taken yet.
    bool held() const { return held_; }

  private:
    // Where a depth was asked for, with what the GL held then.
    struct Request {
        int windowX = 0;
        int windowY = 0;
        matrix44f modelview{1.0f};
        matrix44f projection{1.0f};
        std::array<int, 4> viewport{};
        DrawnRevisions drawn;
        bool operator==(const Request&) const = default;
    };

    static std::optional<Request> requestFor(const std::array<float, 2>& pointer, DrawnRevisions drawn);
    static std::optional<PointerSample> sampleAt(const Request& request, float depth,
                                                 std::span<const float> heightMap, uint16_t size);

    DepthReadback readback_;
    std::optional<Request> pending_;
    std::optional<Request> shown_;
    std::optional<PointerSample> sample_;
    bool held_ = false;
};
