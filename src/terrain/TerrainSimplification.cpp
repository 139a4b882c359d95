#include "terrain/TerrainSimplification.h"

#include "terrain/ArenaCrew.h"

#include <glm/common.hpp>
#include <meshoptimizer.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// A rectangle of the surface's vertex grid: rows firstRow ... firstRow + rows, likewise columns.
struct Block : GridRectangle {
    uint32_t width() const { return columns + 1; }
    uint32_t vertexCount() const { return (rows + 1) * width(); }
    // The surface's index of the block's vertex k.
    uint32_t surfaceIndex(const TerrainSurface& surface, uint32_t k) const {
        return surface.vertexIndex(firstRow + k / width(), firstColumn + k % width());
    }
};

std::vector<glm::vec3> BlockPositions(const TerrainSurface& surface, const Block& block) {
    std::vector<glm::vec3> positions(block.vertexCount());
    for (uint32_t k = 0; k < positions.size(); ++k) {
        positions[k] = surface.positions()[block.surfaceIndex(surface, k)];
    }
    return positions;
}

std::vector<uint32_t> BlockIndices(const Block& block) {
    std::vector<uint32_t> indices;
    indices.reserve(size_t{6} * block.rows * block.columns);
    const uint32_t w = block.width();
    for (uint32_t i = 0; i < block.rows; ++i) {
        for (uint32_t j = 0; j < block.columns; ++j) {
            // The same two triangles per cell as the full mesh (TerrainSurface::cellTriangles).
            const uint32_t a = i * w + j;
            indices.insert(indices.end(), {a, a + w, a + 1, a + 1, a + w, a + w + 1});
        }
    }
    return indices;
}

// Largest vertical error of triangles (block-local indices) against the block's vertices.
float MeasuredError(const std::vector<glm::vec3>& positions, const Block& block,
                    const std::vector<uint32_t>& indices) {
    const auto w = static_cast<int64_t>(block.width());
    std::vector<uint8_t> covered(positions.size(), 0);
    double largest = 0.0;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const int64_t r[3] = {indices[t] / w, indices[t + 1] / w, indices[t + 2] / w};
        const int64_t c[3] = {indices[t] % w, indices[t + 1] % w, indices[t + 2] % w};
        // Twice the signed area in (column, row); the grid's triangles all have one sign.
        const int64_t area = (c[1] - c[0]) * (r[2] - r[0]) - (c[2] - c[0]) * (r[1] - r[0]);
        if (area == 0) {
            continue;
        }
        const double y[3] = {positions[indices[t]].y, positions[indices[t + 1]].y,
                             positions[indices[t + 2]].y};
        for (int64_t row = std::min({r[0], r[1], r[2]}); row <= std::max({r[0], r[1], r[2]}); ++row) {
            for (int64_t column = std::min({c[0], c[1], c[2]}); column <= std::max({c[0], c[1], c[2]});
                 ++column) {
                int64_t weights[3];
                bool inside = true;
                for (int e = 0; e < 3 && inside; ++e) {
                    const int a = (e + 1) % 3;
                    const int b = (e + 2) % 3;
                    weights[e] = (c[b] - c[a]) * (row - r[a]) - (column - c[a]) * (r[b] - r[a]);
                    inside = area > 0 ? weights[e] >= 0 : weights[e] <= 0;
                }
                if (!inside) {
                    continue;
                }
                const double height =
                    (static_cast<double>(weights[0]) * y[0] + static_cast<double>(weights[1]) * y[1] +
                     static_cast<double>(weights[2]) * y[2]) /
                    static_cast<double>(area);
                const size_t k = static_cast<size_t>(row * w + column);
                covered[k] = 1;
                largest = std::max(largest, std::abs(height - static_cast<double>(positions[k].y)));
            }
        }
    }
    if (std::find(covered.begin(), covered.end(), 0) != covered.end()) {
        return std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(largest);
}

struct SimplifiedBlock {
    std::vector<uint32_t> indices;
    float error;
};

// meshoptimizer may leave a fin: two triangles on the same three vertices, facing opposite ways, that
// stand on a line and cover no ground. Each such pair is dropped; it would make a solid's edge shared
// by four facets.
void DropFins(std::vector<uint32_t>& indices) {
    struct Corner {
        std::array<uint32_t, 3> vertices; // sorted
        bool even;                        // the triangle's order is an even permutation of vertices
        size_t triangle;
        bool operator<(const Corner& other) const { return vertices < other.vertices; }
    };
    std::vector<Corner> corners;
    corners.reserve(indices.size() / 3);
    for (size_t t = 0; t < indices.size() / 3; ++t) {
        std::array<uint32_t, 3> v{indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]};
        // Rotate the smallest first; the rest then decides the orientation.
        std::rotate(v.begin(), std::min_element(v.begin(), v.end()), v.end());
        const bool even = v[1] < v[2];
        std::sort(v.begin(), v.end());
        corners.push_back({v, even, t});
    }
    std::sort(corners.begin(), corners.end());
    std::vector<bool> dropped(corners.size(), false);
    for (size_t first = 0; first < corners.size();) {
        size_t last = first;
        while (last < corners.size() && corners[last].vertices == corners[first].vertices) {
            ++last;
        }
        std::vector<size_t> even, odd;
        for (size_t k = first; k < last; ++k) {
            (corners[k].even ? even : odd).push_back(corners[k].triangle);
        }
        for (size_t k = 0; k < std::min(even.size(), odd.size()); ++k) {
            dropped[even[k]] = dropped[odd[k]] = true;
        }
        first = last;
    }
    size_t kept = 0;
    for (size_t t = 0; t < dropped.size(); ++t) {
        if (!dropped[t]) {
            std::copy_n(indices.begin() + static_cast<std::ptrdiff_t>(3 * t), 3,
                        indices.begin() + static_cast<std::ptrdiff_t>(3 * kept++));
        }
    }
    indices.resize(3 * kept);
}

// meshoptimizer bounds the distance to the surface, which on a slope is shorter than the vertical
// one by the slope's cosine. Simplifying a copy flattened by kFlattening makes every slope gentle,
// so the two nearly agree; steeper flattening would lose float precision in meshoptimizer's quadrics.
constexpr float kFlattening = 0.25f;

SimplifiedBlock SimplifyBlock(const std::vector<glm::vec3>& positions, const Block& block,
                              const SimplifyTarget& target, uint64_t budget) {
    std::vector<uint32_t> full = BlockIndices(block);
    std::vector<glm::vec3> flattened(positions);
    for (glm::vec3& p : flattened) {
        p.y *= kFlattening;
    }
    const float scale = meshopt_simplifyScale(&flattened[0].x, flattened.size(), sizeof(glm::vec3));
    const size_t targetIndices =
        budget > 0 ? static_cast<size_t>(std::min<uint64_t>(budget * 3, full.size())) : 0;
    const bool bounded = target.largestError > 0.0f && scale > 0.0f;
    float relative = bounded ? target.largestError * kFlattening / scale : 1.0f;
    std::vector<uint32_t> indices(full.size());
    // A few tries, each aiming lower by what the last one overshot; the full block always holds.
    constexpr int kAttempts = 6;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        indices.resize(meshopt_simplify(indices.data(), full.data(), full.size(), &flattened[0].x,
                                        flattened.size(), sizeof(glm::vec3), targetIndices, relative,
                                        meshopt_SimplifyLockBorder, nullptr));
        DropFins(indices);
        const float error = MeasuredError(positions, block, indices);
        if (!bounded || error <= target.largestError) {
            return {std::move(indices), error};
        }
        relative *= std::isfinite(error) ? std::clamp(0.8f * target.largestError / error, 0.05f, 0.8f) : 0.5f;
        indices.resize(full.size());
    }
    return {std::move(full), 0.0f};
}

// meshoptimizer's quadrics are floats over the block's extent, so their error has a floor that
// grows with the block: under an error bound, a tile is simplified in blocks of at most this many
// cells a side, borders locked, which also spreads the work over the cores.
constexpr uint32_t kBoundedBlockCells = 128;

// The tile simplified block by block; indices local to the tile.
SimplifiedBlock SimplifyTile(const TerrainSurface& surface, const Block& tile, const SimplifyTarget& target,
                             uint64_t budget) {
    const uint32_t parts =
        target.largestError > 0.0f
            ? (std::max(tile.rows, tile.columns) + kBoundedBlockCells - 1) / kBoundedBlockCells
            : 1;
    std::vector<SimplifiedBlock> pieces(size_t{parts} * parts);
    std::vector<Block> blocks(pieces.size());
    ArenaCrew::Within([&] {
        tbb::parallel_for(size_t{0}, pieces.size(), [&](size_t p) {
            const auto pr = static_cast<uint32_t>(p) / parts;
            const auto pc = static_cast<uint32_t>(p) % parts;
            const uint32_t r0 = pr * tile.rows / parts;
            const uint32_t c0 = pc * tile.columns / parts;
            blocks[p] = {{tile.firstRow + r0, tile.firstColumn + c0, (pr + 1) * tile.rows / parts - r0,
                          (pc + 1) * tile.columns / parts - c0}};
            const uint64_t share = budget == 0
                                       ? 0
                                       : std::max<uint64_t>(budget * blocks[p].rows * blocks[p].columns /
                                                                (uint64_t{tile.rows} * tile.columns),
                                                            1);
            pieces[p] = SimplifyBlock(BlockPositions(surface, blocks[p]), blocks[p], target, share);
        });
    });
    SimplifiedBlock result{{}, 0.0f};
    for (size_t p = 0; p < pieces.size(); ++p) {
        const Block& block = blocks[p];
        for (uint32_t local : pieces[p].indices) {
            const uint32_t row = block.firstRow - tile.firstRow + local / block.width();
            const uint32_t column = block.firstColumn - tile.firstColumn + local % block.width();
            result.indices.push_back(row * tile.width() + column);
        }
        result.error = std::max(result.error, pieces[p].error);
    }
    return result;
}

MeshPiece Piece(const TerrainSurface& surface, const Block& block, const std::vector<uint32_t>& indices) {
    MeshPiece piece;
    piece.cells = block;
    std::vector<uint32_t> remap(block.vertexCount(), std::numeric_limits<uint32_t>::max());
    piece.indices.reserve(indices.size());
    for (uint32_t local : indices) {
        if (remap[local] == std::numeric_limits<uint32_t>::max()) {
            remap[local] = static_cast<uint32_t>(piece.positions.size());
            const uint32_t k = block.surfaceIndex(surface, local);
            const uint32_t row = block.firstRow + local / block.width();
            const uint32_t column = block.firstColumn + local % block.width();
            piece.positions.push_back(surface.positions()[k]);
            piece.normals.push_back(surface.normals()[k]);
            piece.coordinates.push_back(surface.textureCoordinate(row, column));
        }
        piece.indices.push_back(remap[local]);
    }
    if (!piece.positions.empty()) {
        piece.lowest = piece.highest = piece.positions.front();
        for (const glm::vec3& position : piece.positions) {
            piece.lowest = glm::min(piece.lowest, position);
            piece.highest = glm::max(piece.highest, position);
        }
    }
    return piece;
}

} // namespace

size_t SimplifiedTerrain::triangleCount() const {
    size_t count = 0;
    for (const MeshPiece& tile : tiles) {
        count += tile.triangleCount();
    }
    return count;
}

SimplifiedTerrain SimplifyTerrain(const TerrainSurface& surface, const SimplifyTarget& target) {
    const uint32_t n = surface.cellsPerSide();
    const uint32_t tiles = std::clamp<uint32_t>(target.tiles, 1, std::min(n, kLargestTileCount));
    const uint64_t budget =
        target.triangleBudget > 0 ? std::max<uint64_t>(target.triangleBudget / (tiles * tiles), 1) : 0;
    SimplifiedTerrain result;
    result.tiles.resize(size_t{tiles} * tiles);
    std::vector<float> errors(result.tiles.size());
    ArenaCrew::Within([&] {
        tbb::parallel_for(size_t{0}, result.tiles.size(), [&](size_t t) {
            const uint32_t tr = static_cast<uint32_t>(t) / tiles;
            const uint32_t tc = static_cast<uint32_t>(t) % tiles;
            const uint32_t r0 = tr * n / tiles;
            const uint32_t c0 = tc * n / tiles;
            const Block block{{r0, c0, (tr + 1) * n / tiles - r0, (tc + 1) * n / tiles - c0}};
            const SimplifiedBlock simplified = SimplifyTile(surface, block, target, budget);
            result.tiles[t] = Piece(surface, block, simplified.indices);
            errors[t] = simplified.error;
        });
    });
    result.largestError = *std::max_element(errors.begin(), errors.end());
    return result;
}
