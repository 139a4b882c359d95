#pragma once
// Level of detail for the terrain, without GL: a quadtree of square patches over the height map,
// each drawn with one patch grid of patchCells() x patchCells() cells whose spacing doubles from one
// level to the next (level 0 has the height map's own spacing). Each frame selects the patches and
// the distances over which a level's odd vertices morph onto the next coarser level.
//
// Error bound. A vertical error of e world units at distance d from the eye moves the picture by at
// most F * e * (1 + tx^2 + ty^2) / d pixels, where F = viewport height / 2 * P11 (pixels per unit of
// x/z or y/z), tx = 1 / P00 and ty = 1 / P11 the half-widths of the view at unit depth, and the
// factor (1 + tx^2 + ty^2) covers points off the view axis up to the corners (first order in e / d).
// Level l's error e_l is the largest vertical distance, over all full-detail vertices, between the
// full-detail surface and the level-l surface (both with the water plane's clamp, times the height
// scale), made monotone over the levels. A patch vertex shows a blend of levels l and l + 1 only
// beyond morphStart(l) >= F (1 + tx^2 + ty^2) e_(l+1) / tolerance, so the error stays under
// `tolerance` pixels (one by default) everywhere.
//
// No cracks. The shader's morph factor depends only on the vertex's position and the level; a level-l
// area is selected only where its quadtree node reaches into the sphere of radius selectionRadius(l)
// (> morphEnd(l)), and a coarser neighbour's area lies wholly outside that sphere, so the shared edge
// is fully morphed on the fine side; morphStart(l + 1) lies beyond every point of a level-l node, so
// the same edge is unmorphed on the coarse side. Fully morphed odd vertices collapse onto their even
// neighbours, so both sides have the very same vertices there: no T-junctions.
#include "engine/Types.h"

#include <cstdint>
#include <vector>

// One quadtree node drawn at its level: the quadrants set in `quadrants` (bit 2 * zHalf + xHalf).
struct LodPatch {
    float originX = 0.0f; // the corner of least x and z
    float originZ = 0.0f;
    float spacing = 0.0f; // world units between neighbouring patch vertices
    uint8_t level = 0;
    uint8_t quadrants = 0;
    float minY = 0.0f; // the raised surface's range over the patch
    float maxY = 0.0f;
};

struct LodView {
    vector3f camera{0.0f};              // in the grid's coordinates
    const float (*planes)[4] = nullptr; // six frustum planes, or none for no culling
    matrix44f projection{1.0f};
    float viewportHeight = 1.0f;
    float heightScale = 1.0f;
    float waterHeight = 0.0f;
    float tolerance = 1.0f; // pixels
};

class TerrainLod {
  public:
    // The grid spans kGroundExtent world units from -kGroundExtent / 2 in x and z.
    static constexpr float kGroundExtent = 512.0f;
    static constexpr uint32_t kLargestPatchCells = 32;

    // A new height map of size x size samples (row z, column x); linear tells the height texture's
    // filter, which decides the full-detail vertices' heights.
    void setHeightMap(const std::vector<float>& heights, uint32_t size, bool linear);
    void setLinearFiltering(bool linear);

    // The patches for this view; the morph distances follow the same view.
    const std::vector<LodPatch>& select(const LodView& view);

    uint32_t mapSize() const { return size_; }
    uint32_t patchCells() const { return patchCells_; }
    // Levels 0 (finest) to levelCount() - 1 (one patch over the whole map).
    uint32_t levelCount() const { return static_cast<uint32_t>(levels_.size()); }
    float morphStart(uint32_t level) const { return levels_.at(level).morphStart; }
    float morphEnd(uint32_t level) const { return levels_.at(level).morphEnd; }
    float selectionRadius(uint32_t level) const { return levels_.at(level).radius; }
    // Level l's vertical error in height units (before scale), monotone in l; 0 for level 0.
    float levelError(uint32_t level) const { return levels_.at(level).error; }
    const std::vector<LodPatch>& patches() const { return patches_; }
    // Triangles of the patches last selected, and those of the full-detail grid over the same area.
    uint64_t selectedTriangles() const;
    uint64_t fullDetailTriangles() const;

  private:
    struct Level {
        uint32_t nodesPerSide = 0;
        std::vector<float> minHeight; // raw samples under each node, row-major over the nodes
        std::vector<float> maxHeight;
        float error = 0.0f;
        float morphStart = 0.0f;
        float morphEnd = 0.0f;
        float radius = 0.0f;
        float diagonal = 0.0f; // the longest diagonal of a node's box at this view
    };
    struct Box {
        vector3f low;
        vector3f high;
    };

    void buildBounds();
    void computeErrors(float waterHeight);
    float vertexHeight(uint32_t row, uint32_t column) const;
    void computeRanges(const LodView& view);
    Box nodeBox(uint32_t level, uint32_t x, uint32_t z) const;
    // False when the node lies beyond its level's sphere, so its parent draws the area.
    bool selectNode(uint32_t level, uint32_t x, uint32_t z, bool inside);
    void addPatch(uint32_t level, uint32_t x, uint32_t z, uint8_t quadrants);

    std::vector<float> heights_;
    uint32_t size_ = 0;
    uint32_t patchCells_ = 0;
    bool linear_ = false;
    std::vector<Level> levels_;
    // The water height the errors were computed for, while errorsValid_.
    float errorWater_ = 0.0f;
    bool errorsValid_ = false;
    LodView view_;
    std::vector<LodPatch> patches_;
};
