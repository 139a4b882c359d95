/*
 * Chooses the square patches of a height map to draw for a view, fine near the eye and coarse far
 * away, so that the height error stays near a pixel tolerance. setHeightMap builds a quadtree of
 * height ranges, computeErrors measures how far each coarser node strays from the full mesh, and
 * computeRanges turns those errors into distances at which patches morph into the next level.
 * select brings the errors and ranges up to date and then walks the tree from the root, collecting
 * patches. The order matters, as each stage reads what the one before left in levels_.
 */
#include "app/TerrainLod.h"

#include "app/BuildFigures.h"
#include "engine/FrustumCulling.h"
#include "terrain/ArenaCrew.h"
#include "terrain/HeightRead.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace {
// Relative room for float rounding between what the selection and the shader compute.
constexpr float kRoundingRoom = 1e-3f;
// The coarsest level never morphs.
constexpr float kNever = 1e30f;

// As the vertex stage interpolates a patch's four corner starts (x0z0, x1z0, x0z1, x1z1).
float BilinearStart(const std::array<float, 4>& corners, float u, float v) {
    // Along an edge only that edge's two corners count, so neighbouring patches agree there.
    // Corners 10, 20, 30, 40 at u = 0.5, v = 0.25 give low 15, high 35 and a start of 20.
    const float low = corners[0] + (corners[1] - corners[0]) * u;
    const float high = corners[2] + (corners[3] - corners[2]) * u;
    return low + (high - low) * v;
}

float DistanceToBox(const vector3f& point, const vector3f& low, const vector3f& high) {
    // Clamping gives the box's nearest point to the eye, which is the eye itself when it is
    // inside, so the distance is then 0.
    return glm::length(glm::clamp(point, low, high) - point);
}
} // namespace

void TerrainLod::setHeightMap(std::vector<float> heights, uint32_t size, bool linear) {
    // Halving the nodes per side has to end at exactly one root, which needs a power of two. The
    // check comes before any member changes, so a refused map leaves the old one in place.
    if (size == 0 || !std::has_single_bit(size) || heights.size() != size_t{size} * size) {
        throw std::invalid_argument("the level of detail needs a square height map of a power-of-two side");
    }
    heights_ = std::move(heights);
    size_ = size;
    linear_ = linear;
    // A map no larger than the largest patch becomes a single patch with one level.
    patchCells_ = std::min(size, kLargestPatchCells);
    buildBounds();
    // The new levels hold no errors or corner starts yet. Clearing this flag makes the next select
    // compute the errors, which in turn clears rangesValid_.
    errorsValid_ = false;
}

void TerrainLod::setLinearFiltering(bool linear) {
    // The errors are measured on heights read through the filter, so they survive only if it stays
    // the same. The height ranges fit both filters and need no rebuild.
    errorsValid_ = errorsValid_ && linear == linear_;
    linear_ = linear;
}

// Raw sample ranges under every node, with one texel to spare on each side: a vertex's height is
// read from the texels next to it, whichever filter is used.
void TerrainLod::buildBounds() {
    // With 64-cell patches a map of side 1024 has 1024 / 64 = 16 nodes a side, so 4 + 1 = 5 levels
    // with 16, 8, 4, 2 and 1 nodes a side.
    const uint32_t levelCount = static_cast<uint32_t>(std::countr_zero(size_ / patchCells_)) + 1;
    levels_.assign(levelCount, Level{});
    Level& finest = levels_[0];
    finest.nodesPerSide = size_ / patchCells_;
    finest.minHeight.assign(size_t{finest.nodesPerSide} * finest.nodesPerSide, 0.0f);
    finest.maxHeight = finest.minHeight;
    const int last = static_cast<int>(size_) - 1;
    for (uint32_t z = 0; z < finest.nodesPerSide; ++z) {
        for (uint32_t x = 0; x < finest.nodesPerSide; ++x) {
            float low = std::numeric_limits<float>::infinity();
            float high = -low;
            const int row0 = static_cast<int>(z * patchCells_);
            const int column0 = static_cast<int>(x * patchCells_);
            // With 64-cell patches the second row of nodes scans rows 63 to 128: its own 64 to 127
            // and one more on each side. At the map's border the range is cut to the samples that
            // exist.
            for (int row = std::max(row0 - 1, 0); row <= std::min(row0 + int(patchCells_), last); ++row) {
                for (int column = std::max(column0 - 1, 0);
                     column <= std::min(column0 + int(patchCells_), last); ++column) {
                    const float sample = heights_[size_t(row) * size_ + size_t(column)];
                    low = std::min(low, sample);
                    high = std::max(high, sample);
                }
            }
            finest.minHeight[z * finest.nodesPerSide + x] = low;
            finest.maxHeight[z * finest.nodesPerSide + x] = high;
        }
    }
    for (uint32_t l = 1; l < levelCount; ++l) {
        const Level& child = levels_[l - 1];
        Level& level = levels_[l];
        level.nodesPerSide = child.nodesPerSide / 2;
        level.minHeight.assign(size_t{level.nodesPerSide} * level.nodesPerSide, 0.0f);
        level.maxHeight = level.minHeight;
        for (uint32_t z = 0; z < level.nodesPerSide; ++z) {
            for (uint32_t x = 0; x < level.nodesPerSide; ++x) {
                // The index of the first of four children, which are c, c + 1 and the two below
                // them. With 4 child nodes a side, node (1, 1) gives c = 10 and the children 10,
                // 11, 14 and 15.
                const uint32_t c = 2 * z * child.nodesPerSide + 2 * x;
                const uint32_t n = child.nodesPerSide;
                level.minHeight[z * level.nodesPerSide + x] =
                    std::min({child.minHeight[c], child.minHeight[c + 1], child.minHeight[c + n],
                              child.minHeight[c + n + 1]});
                level.maxHeight[z * level.nodesPerSide + x] =
                    std::max({child.maxHeight[c], child.maxHeight[c + 1], child.maxHeight[c + n],
                              child.maxHeight[c + n + 1]});
            }
        }
    }
}

// Returns false if a cancel ended the work early. levelsDone grows by one for each level above the
// finest, so a full run adds the level count less one.
bool TerrainLod::prepareErrors(float waterHeight, const std::atomic<bool>& cancel,
                               std::atomic<uint32_t>& levelsDone) {
    return computeErrors(waterHeight, &cancel, &levelsDone);
}

// select passes null for both pointers and so runs to the end without counting. The errors are in
// the map's own height units; computeRanges applies the height scale, so a new scale needs no new
// errors.
bool TerrainLod::computeErrors(float waterHeight, const std::atomic<bool>* cancel,
                               std::atomic<uint32_t>* levelsDone) {
    const auto began = std::chrono::steady_clock::now();
    // A map of size_ cells a side has one more vertex than cells along each side.
    const uint32_t side = size_ + 1;
    const HeightMapView map{heights_, static_cast<uint16_t>(size_)};
    std::vector<float> surface(size_t{side} * side);
    ArenaCrew::Within([&] {
        tbb::parallel_for(uint32_t{0}, side, [&](uint32_t row) {
            for (uint32_t column = 0; column < side; ++column) {
                // Ground under water is drawn at the water's height, so raising it here keeps
                // hidden relief from counting as error. Each task writes only its own row, so no
                // lock is needed.
                surface[size_t{row} * side + column] = std::max(
                    VertexHeight(map, static_cast<int>(row), static_cast<int>(column), linear_), waterHeight);
            }
        });
    });
    auto at = [&](uint32_t row, uint32_t column) { return surface[size_t{row} * side + column]; };
    // The finest level is the full mesh itself, so its error is 0.
    levels_[0].nodeError.assign(levels_[0].minHeight.size(), 0.0f);
    levels_[0].error = 0.0f;
    for (uint32_t l = 1; l < levels_.size(); ++l) {
        // The cancel is looked at only between levels, so a level already begun is finished first.
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            return false;
        }
        Level& level = levels_[l];
        const Level& child = levels_[l - 1];
        // One cell of level l spans this many full-detail cells a side, 4 at level 2, while the
        // count of cells in a node stays patchCells_.
        const uint32_t step = 1u << l;
        const uint32_t nodeCells = patchCells_ << l;
        const float inverse = 1.0f / static_cast<float>(step);
        level.nodeError.assign(level.minHeight.size(), 0.0f);
        ArenaCrew::Within([&] {
            // The nodes of a level can run in parallel because each writes only its own error and
            // reads the child level, which is complete by then.
            tbb::parallel_for(uint32_t{0}, level.nodesPerSide * level.nodesPerSide, [&](uint32_t node) {
                const uint32_t nodeRow = node / level.nodesPerSide * nodeCells;
                const uint32_t nodeColumn = node % level.nodesPerSide * nodeCells;
                float largest = 0.0f;
                for (uint32_t row = nodeRow; row < nodeRow + nodeCells; row += step) {
                    for (uint32_t column = nodeColumn; column < nodeColumn + nodeCells; column += step) {
                        // Corners; the cell's diagonal runs from (row + step, column) to (row, column +
                        // step).
                        const float a = at(row, column), b = at(row, column + step);
                        const float c = at(row + step, column), d = at(row + step, column + step);
                        for (uint32_t i = 0; i <= step; ++i) {
                            for (uint32_t j = 0; j <= step; ++j) {
                                const float v = static_cast<float>(i) * inverse; // along z
                                const float u = static_cast<float>(j) * inverse; // along x
                                // Each half of the cell is a plane through three corners, and both
                                // agree on the diagonal. With a = 0, b = 2, c = 4, d = 10 the
                                // centre is 3 by either formula, and u = v = 0.75 gives 10 - 1.5 -
                                // 2 = 6.5.
                                const float coarse = u + v <= 1.0f
                                                         ? a + (b - a) * u + (c - a) * v
                                                         : d + (c - d) * (1.0f - u) + (b - d) * (1.0f - v);
                                largest = std::max(largest, std::fabs(at(row + i, column + j) - coarse));
                            }
                        }
                    }
                }
                const uint32_t x = node % level.nodesPerSide, z = node / level.nodesPerSide;
                const uint32_t c = 2 * z * child.nodesPerSide + 2 * x, n = child.nodesPerSide;
                // Taking in the children's errors keeps a parent's error at least as large as
                // theirs, so the distances drawn from it do not shrink towards the coarser levels.
                level.nodeError[node] = std::max({largest, child.nodeError[c], child.nodeError[c + 1],
                                                  child.nodeError[c + n], child.nodeError[c + n + 1]});
            });
        });
        level.error = *std::max_element(level.nodeError.begin(), level.nodeError.end());
        if (levelsDone != nullptr) {
            levelsDone->fetch_add(1, std::memory_order_relaxed);
        }
    }
    // Set only after the last level, so a cancelled run does not mark its errors valid. The corner
    // starts come from the errors and must be computed again.
    errorWater_ = waterHeight;
    errorsValid_ = true;
    rangesValid_ = false;
    errorMilliseconds_ = MillisecondsSince(began);
    return true;
}

// Throws std::out_of_range for a node outside the level, and also while no errors have been
// computed, as the array is then empty.
float TerrainLod::nodeError(uint32_t level, uint32_t x, uint32_t z) const {
    const Level& data = levels_.at(level);
    return data.nodeError.at(size_t{z} * data.nodesPerSide + x);
}

float TerrainLod::morphEndFor(float start, float side) {
    // The morph takes at least one node side of distance, even for a start of 0: with side 2 it
    // then ends at 2.
    return std::max(start * kMorphGrowth, start + side);
}

float TerrainLod::radiusFor(float start, float side) {
    // The radius lies slightly beyond the morph's end, 100.1 for an end of 100, so a patch has
    // fully taken the coarser shape before the next level replaces it.
    return morphEndFor(start, side) * (1.0f + kRoundingRoom);
}

// Fine to coarse: a level-l node's value is the distance at which its parent's error shows as the
// tolerance, and at least the farthest its level-(l - 1) area can be drawn from the eye (that level's
// largest radius over the node plus its box's diagonal); each corner takes the largest value of the
// nodes around it.
void TerrainLod::computeRanges(const LodView& view) {
    // The pixels one unit covers at distance 1 in the middle of the view: a viewport 1000 high
    // with a projection entry of 2 gives 1000.
    const float pixelsPerUnit = 0.5f * view.viewportHeight * view.projection[1][1];
    const float tx = 1.0f / view.projection[0][0];
    const float ty = 1.0f / view.projection[1][1];
    // tx and ty are the tangents of the half angles of view; the bracket covers the corner of the
    // screen, where perspective stretches most. With 1000 pixels, both tangents 0.5, scale 1 and
    // tolerance 2 this is 1000 * 1.5 / 2 = 750, so an error of 0.01 reaches 7.5 units. The floor
    // keeps a tolerance of 0 from dividing by zero.
    const float errorToDistance =
        pixelsPerUnit * (1.0f + tx * tx + ty * ty) * view.heightScale / std::max(view.tolerance, 1e-3f);
    const Level& root = levels_.back();
    // The whole map's height span above the water stands in for each node's own, which can only
    // make the diagonals too long, not too short.
    const float rise =
        (std::max(root.maxHeight[0], view.waterHeight) - std::max(root.minHeight[0], view.waterHeight)) *
        view.heightScale;
    // They depend on the eye's projection, the tolerance, the scale and the water, not on where it is.
    if (rangesValid_ && errorToDistance == rangesErrorToDistance_ && rise == rangesRise_) {
        return;
    }
    rangesValid_ = true;
    rangesErrorToDistance_ = errorToDistance;
    rangesRise_ = rise;
    const float cell = kGroundExtent / static_cast<float>(size_);
    std::vector<float> values;
    for (uint32_t l = 0; l < levels_.size(); ++l) {
        Level& level = levels_[l];
        const uint32_t n = level.nodesPerSide;
        level.side = cell * static_cast<float>(patchCells_ << l);
        // The longest distance within a node's box: side 2 and rise 1 give sqrt(8 + 1) = 3.
        level.diagonal = std::sqrt(2.0f * level.side * level.side + rise * rise);
        level.cornerStart.assign(size_t{n + 1} * (n + 1), kNever);
        // The root has no parent to morph into, so its corners keep kNever.
        if (l + 1 == levels_.size()) {
            break;
        }
        const Level& parent = levels_[l + 1];
        values.assign(size_t{n} * n, 0.0f);
        for (uint32_t z = 0; z < n; ++z) {
            for (uint32_t x = 0; x < n; ++x) {
                float value = errorToDistance * parent.nodeError[size_t{z / 2} * parent.nodesPerSide + x / 2];
                if (l > 0) {
                    const Level& child = levels_[l - 1];
                    float farthest = 0.0f;
                    // The four children share a grid of three by three corners. Bilinear values do
                    // not exceed their corners, so the largest of these nine bounds the start
                    // anywhere in the node.
                    for (uint32_t i = 0; i <= 2; ++i) {
                        for (uint32_t j = 0; j <= 2; ++j) {
                            farthest = std::max(
                                farthest,
                                child.cornerStart[size_t{2 * z + i} * (child.nodesPerSide + 1) + 2 * x + j]);
                        }
                    }
                    // This keeps a level from starting its morph where the finer level may still
                    // be drawn beside it, so that their shared edge fits.
                    value = std::max(value, (radiusFor(farthest, child.side) + child.diagonal) *
                                                (1.0f + kRoundingRoom));
                }
                values[size_t{z} * n + x] = value;
            }
        }
        for (uint32_t z = 0; z <= n; ++z) {
            for (uint32_t x = 0; x <= n; ++x) {
                float corner = 0.0f;
                // An inner corner touches four nodes, a border corner two or one. Storing one
                // value per corner gives the patches on both sides of an edge the same starts, so
                // they morph alike and leave no gap.
                for (uint32_t nz = z == 0 ? 0 : z - 1; nz <= std::min(z, n - 1); ++nz) {
                    for (uint32_t nx = x == 0 ? 0 : x - 1; nx <= std::min(x, n - 1); ++nx) {
                        corner = std::max(corner, values[size_t{nz} * n + nx]);
                    }
                }
                level.cornerStart[size_t{z} * (n + 1) + x] = corner;
            }
        }
    }
}

// Gives the corners in the order BilinearStart expects. Only the level is checked, and
// computeRanges must have filled the corners first.
std::array<float, 4> TerrainLod::nodeStarts(uint32_t level, uint32_t x, uint32_t z) const {
    const Level& data = levels_.at(level);
    const size_t row = data.nodesPerSide + 1;
    const float* corner = data.cornerStart.data() + size_t{z} * row + x;
    return {corner[0], corner[1], corner[row], corner[row + 1]};
}

float TerrainLod::nodeRadius(uint32_t level, uint32_t x, uint32_t z) const {
    // An endless radius for the root means the walk never refuses it, so there is ground to draw
    // at any distance.
    if (level + 1 == levels_.size()) {
        return std::numeric_limits<float>::infinity();
    }
    const std::array<float, 4> starts = nodeStarts(level, x, z);
    return radiusFor(*std::max_element(starts.begin(), starts.end()), levels_[level].side);
}

float TerrainLod::morphStartAt(uint32_t level, float x, float z) const {
    const Level& data = levels_.at(level);
    const float nodeSide = kGroundExtent / static_cast<float>(data.nodesPerSide);
    // The ground is centred on the origin, so half its extent is added to count in nodes from the
    // border. Points outside take the value at the nearest border.
    const float gx = std::clamp((x + 0.5f * kGroundExtent) / nodeSide, 0.0f, float(data.nodesPerSide));
    const float gz = std::clamp((z + 0.5f * kGroundExtent) / nodeSide, 0.0f, float(data.nodesPerSide));
    // On the far border gx equals the node count; with 4 nodes that is 4, so the last node, 3, is
    // used with a fraction of 1.
    const uint32_t nx = std::min(static_cast<uint32_t>(gx), data.nodesPerSide - 1);
    const uint32_t nz = std::min(static_cast<uint32_t>(gz), data.nodesPerSide - 1);
    return BilinearStart(nodeStarts(level, nx, nz), gx - float(nx), gz - float(nz));
}

float TerrainLod::morphEndAt(uint32_t level, float x, float z) const {
    return morphEndFor(morphStartAt(level, x, z), levels_.at(level).side);
}

TerrainLod::Box TerrainLod::nodeBox(uint32_t level, uint32_t x, uint32_t z) const {
    const Level& data = levels_[level];
    const float side = kGroundExtent / static_cast<float>(data.nodesPerSide);
    const float half = 0.5f * kGroundExtent;
    const uint32_t index = z * data.nodesPerSide + x;
    // Ground below the water is raised to it, as in the error measurement. The water and scale
    // come from view_, which select must set before the walk.
    const float low = std::max(data.minHeight[index], view_.waterHeight) * view_.heightScale;
    const float high = std::max(data.maxHeight[index], view_.waterHeight) * view_.heightScale;
    return {{-half + side * static_cast<float>(x), low, -half + side * static_cast<float>(z)},
            {-half + side * static_cast<float>(x + 1), high, -half + side * static_cast<float>(z + 1)}};
}

const std::vector<LodPatch>& TerrainLod::select(const LodView& view) {
    if (levels_.empty()) {
        throw std::logic_error("the level of detail has no height map");
    }
    // A view with keepErrors accepts errors measured at another water height, but missing errors
    // are computed even then, and the call waits for them.
    if (!errorsValid_ || (errorWater_ != view.waterHeight && !view.keepErrors)) {
        computeErrors(view.waterHeight, nullptr, nullptr);
    }
    view_ = view; // the node boxes follow the view's water and scale
    computeRanges(view);
    patches_.clear();
    // Without planes the root counts as fully inside, which switches off culling for the whole
    // walk. The returned list is overwritten by the next call.
    selectNode(levelCount() - 1, 0, 0, view.planes == nullptr);
    return patches_;
}

// Returns false when the node is too far away for its level, which leaves its area to the parent.
// True means the area is settled: drawn here, drawn by finer nodes or out of view.
bool TerrainLod::selectNode(uint32_t level, uint32_t x, uint32_t z, bool inside) {
    const Box box = nodeBox(level, x, z);
    const float distance = DistanceToBox(view_.camera, box.low, box.high);
    if (distance >= nodeRadius(level, x, z)) {
        return false;
    }
    if (!inside) {
        const vector3f centre = 0.5f * (box.low + box.high);
        const vector3f extent = 0.5f * (box.high - box.low);
        const int8_t result =
            AABoxInFrustum(view_.planes, centre.x, centre.y, centre.z, extent.x, extent.y, extent.z);
        // Outside the view counts as settled; returning false would make the parent draw the
        // hidden quadrant.
        if (result == 0) {
            return true;
        }
        // Once a box is wholly inside, its descendants are too and skip the test.
        inside = result == 1;
    }
    // The level test comes first because the finest level has no children to ask. A child's box
    // lies within this one, so beyond the largest child radius all four would refuse, and the full
    // mask is used directly.
    if (level == 0 || distance >= childRadius(level, x, z)) {
        addPatch(level, x, z, 0xf);
        return true;
    }
    uint8_t quadrants = 0;
    for (uint8_t q = 0; q < 4; ++q) {
        // Bit 0 of q steps along x and bit 1 along z. If children 0 and 3 refuse, the mask is 1 +
        // 8 = 9 and this node draws just those two quadrants.
        if (!selectNode(level - 1, 2 * x + (q & 1u), 2 * z + (q >> 1), inside)) {
            quadrants |= static_cast<uint8_t>(1u << q);
        }
    }
    if (quadrants != 0) {
        addPatch(level, x, z, quadrants);
    }
    return true;
}

void TerrainLod::addPatch(uint32_t level, uint32_t x, uint32_t z, uint8_t quadrants) {
    const Box box = nodeBox(level, x, z);
    LodPatch patch;
    patch.originX = box.low.x;
    patch.originZ = box.low.z;
    // A patch has the same number of cells at every level, so the spacing doubles with each
    // coarser one.
    patch.spacing = (box.high.x - box.low.x) / static_cast<float>(patchCells_);
    patch.level = static_cast<uint8_t>(level);
    patch.quadrants = quadrants;
    patch.minY = box.low.y;
    patch.maxY = box.high.y;
    patch.morphStarts = nodeStarts(level, x, z);
    patch.morphSide = levels_[level].side;
    patches_.push_back(patch);
}

float TerrainLod::childRadius(uint32_t level, uint32_t x, uint32_t z) const {
    float radius = 0.0f;
    for (uint32_t q = 0; q < 4; ++q) {
        radius = std::max(radius, nodeRadius(level - 1, 2 * x + (q & 1u), 2 * z + (q >> 1)));
    }
    return radius;
}

uint64_t TerrainLod::selectedTriangles() const {
    // A quadrant has half the patch's cells a side and two triangles a cell: 64-cell patches give
    // 32 * 32 * 2 = 2048.
    const uint64_t perQuadrant = uint64_t{patchCells_} * patchCells_ / 2;
    uint64_t triangles = 0;
    for (const LodPatch& patch : patches_) {
        triangles += perQuadrant * static_cast<uint64_t>(std::popcount(patch.quadrants));
    }
    return triangles;
}

uint64_t TerrainLod::fullDetailTriangles() const {
    uint64_t triangles = 0;
    for (const LodPatch& patch : patches_) {
        // The triangles the same quadrants would need in the full mesh: a 64-cell patch at level 2
        // covers 256 cells a side, so 32768 a quadrant, 16 times what is drawn. Culled ground is
        // in neither count.
        const uint64_t cells = uint64_t{patchCells_} << patch.level; // full-detail cells per side
        triangles += cells * cells / 2 * static_cast<uint64_t>(std::popcount(patch.quadrants));
    }
    return triangles;
}

uint64_t TerrainLod::memoryBytes() const {
    // Capacities are counted, not sizes, because vectors keep their storage when they are cleared
    // or shrink.
    uint64_t floats = heights_.capacity();
    for (const Level& level : levels_) {
        floats += level.minHeight.capacity() + level.maxHeight.capacity() + level.nodeError.capacity() +
                  level.cornerStart.capacity();
    }
    return floats * sizeof(float) + patches_.capacity() * sizeof(LodPatch);
}
