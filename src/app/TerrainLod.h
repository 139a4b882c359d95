#pragma once
// Level of detail for the terrain, without GL: a quadtree of square patches over the height map,
// each drawn with one patch grid of patchCells() x patchCells() cells whose spacing doubles from one
// level to the next (level 0 has the height map's own spacing). Each frame selects the patches and,
// for every node, the eye distances over which its level's odd vertices morph onto the next coarser
// level: a morph start at each corner of the level's node grid, interpolated bilinearly over the
// ground, so the morph of a point depends only on its position and level.
//
// Error bound. A vertical error of e world units at distance d from the eye moves the picture by at
// most K e / d pixels, K = F (1 + tx^2 + ty^2) / tolerance, where F = viewport height / 2 * P11
// (pixels per unit of x/z or y/z), tx = 1 / P00 and ty = 1 / P11 the half-widths of the view at unit
// depth, and the factor (1 + tx^2 + ty^2) covers points off the view axis up to the corners (first
// order in e / d). A level-l node's error E(N) is the largest vertical distance, over the full-detail
// vertices under it, between the full-detail surface and the level-l surface (both with the water
// plane's clamp, times the height scale), or a child's if larger. Node N of level l gets the value
// V(N) = max(K E(parent), (R_(l-1) + D_(l-1)) (1 + room)), R_(l-1) the largest selection radius of the
// level-(l - 1) corners inside N and D its boxes' diagonal; a corner's start S_l is the largest V of
// the nodes around it, so S_l >= V(N) all over N, and it is continuous. End and selection radius
// follow from the start alone: E_l = max(1.5 S_l, S_l + node side), R_l slightly beyond E_l; a node's
// radius is R of its largest corner. So flat and smooth ground (water, plains, eroded valleys) gets
// small starts and coarsens near the eye, while rough ground keeps its detail.
// A level-l vertex blends towards level l + 1 only beyond S_l >= K E(parent); it shows level l
// unmorphed only in a quadrant whose node C lies beyond C's radius > S_(l-1) >= K E(N). So the error
// stays under `tolerance` pixels (one by default) everywhere.
//
// No cracks. A level-l node is selected only where it reaches within its radius of the eye; a
// coarser neighbour's quadrant is a level-l node M beyond its radius, which bounds R_l on M's edge,
// so on the shared edge the fine side is fully morphed (both sides interpolate the same two corners
// there). Every point of a selected level-l node lies within R_l + D_l < V(parent) <= S_(l+1), so
// the coarse side's vertices are unmorphed on that edge. The same bounds keep neighbouring areas at
// most one level apart. Fully morphed odd vertices collapse onto their even neighbours, so both sides
// have the very same vertices there: no T-junctions. Since the morph is continuous in the eye's
// position, nothing pops when a patch changes level.
#include "engine/Types.h"
#include "terrain/WorldLimits.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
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
    // The morph's start distances at the corners (x0z0, x1z0, x0z1, x1z1), and the node's side, which
    // sets the end: max(1.5 start, start + side).
    std::array<float, 4> morphStarts{};
    float morphSide = 0.0f;
};

struct LodView {
    vector3f camera{0.0f};              // in the grid's coordinates
    const float (*planes)[4] = nullptr; // six frustum planes, or none for no culling
    matrix44f projection{1.0f};
    float viewportHeight = 1.0f;
    float heightScale = 1.0f;
    float waterHeight = 0.0f;
    float tolerance = 1.0f; // pixels
    // The node errors of another water height or filter are being made elsewhere (seconds for a
    // large map): those there are stand in meanwhile, rather than being made again here.
    bool keepErrors = false;
};

class TerrainLod {
  public:
    static constexpr uint32_t kLargestPatchCells = 32;
    // A morph runs from its start to this multiple of it (or one node side on): wide enough to hide
    // the change.
    static constexpr float kMorphGrowth = 1.5f;

    // A new height map of size x size samples (row z, column x); linear tells the height texture's
    // filter, which decides the full-detail vertices' heights.
    void setHeightMap(std::vector<float> heights, uint32_t size, bool linear);
    void setLinearFiltering(bool linear);
    // The node errors for this water height ahead of the first selection, which otherwise makes
    // them; off the drawing thread too. Counts the levels done in levelsDone and gives up, false,
    // once cancel is set.
    bool prepareErrors(float waterHeight, const std::atomic<bool>& cancel, std::atomic<uint32_t>& levelsDone);
    // The samples the level of detail was given.
    const std::vector<float>& heights() const { return heights_; }
    // Whether the node errors are made, and for this water height and filter.
    bool hasErrorsFor(float waterHeight, bool linear) const {
        return errorsValid_ && errorWater_ == waterHeight && linear_ == linear;
    }

    // The patches for this view; the morph distances follow the same view.
    const std::vector<LodPatch>& select(const LodView& view);

    uint32_t mapSize() const { return size_; }
    uint32_t patchCells() const { return patchCells_; }
    // Levels 0 (finest) to levelCount() - 1 (one patch over the whole map).
    uint32_t levelCount() const { return static_cast<uint32_t>(levels_.size()); }
    // The morph's start and end distance of level l at ground point (x, z), as the vertex stage has
    // them, and the radius within which node (x, z) of level l is selected.
    float morphStartAt(uint32_t level, float x, float z) const;
    float morphEndAt(uint32_t level, float x, float z) const;
    float nodeRadius(uint32_t level, uint32_t x, uint32_t z) const;
    // Level l's vertical error in height units (before scale), monotone in l; 0 for level 0.
    float levelError(uint32_t level) const { return levels_.at(level).error; }
    // The error of level l's node (x, z), column x and row z of the level's nodes, in height units.
    float nodeError(uint32_t level, uint32_t x, uint32_t z) const;
    uint32_t nodesPerSide(uint32_t level) const { return levels_.at(level).nodesPerSide; }
    const std::vector<LodPatch>& patches() const { return patches_; }
    // Triangles of the patches last selected, and those of the full-detail grid over the same area.
    uint64_t selectedTriangles() const;
    uint64_t fullDetailTriangles() const;
    // How long the node errors took when last computed (nothing before), and the bytes held.
    std::optional<double> errorMilliseconds() const { return errorMilliseconds_; }
    uint64_t memoryBytes() const;

  private:
    struct Level {
        uint32_t nodesPerSide = 0;
        std::vector<float> minHeight; // raw samples under each node, row-major over the nodes
        std::vector<float> maxHeight;
        std::vector<float> nodeError;   // E(N), row-major over the nodes
        std::vector<float> cornerStart; // S at the (nodesPerSide + 1)^2 corners, at this view
        float error = 0.0f;             // the largest node error
        float side = 0.0f;              // a node's side in world units
        float diagonal = 0.0f;          // the longest diagonal of a node's box at this view
    };
    struct Box {
        vector3f low;
        vector3f high;
    };

    void buildBounds();
    bool computeErrors(float waterHeight, const std::atomic<bool>* cancel, std::atomic<uint32_t>* levelsDone);
    void computeRanges(const LodView& view);
    static float morphEndFor(float start, float side);
    static float radiusFor(float start, float side);
    std::array<float, 4> nodeStarts(uint32_t level, uint32_t x, uint32_t z) const;
    // The largest radius of the node's four children.
    float childRadius(uint32_t level, uint32_t x, uint32_t z) const;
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
    std::optional<double> errorMilliseconds_;
    // The view figures the corner starts were computed for, while rangesValid_.
    float rangesErrorToDistance_ = 0.0f;
    float rangesRise_ = 0.0f;
    bool rangesValid_ = false;
    LodView view_;
    std::vector<LodPatch> patches_;
};
