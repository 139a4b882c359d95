/*
 * Shrinks a square of tiles to one map by adding each cell to the sum of its output block, then
 * dividing by the cells in a block. Tiles are read one after another, so only one tile's samples
 * are held at a time beside the sums.
 */
#include "terrain/WorldOverview.h"

#include "terrain/WorldError.h"

#include <algorithm>
#include <bit>

SampleBlock WorldOverview(const WorldLayout& layout, TilePosition first, uint32_t tilesAcross,
                          uint32_t maxSide) {
    const uint32_t t = layout.recipe().tileSide;
    const uint32_t cells = tilesAcross * t; // a power of two, as tiles and their side are
    // With 4 tiles of 256 and maxSide 500, side is 256 out of 1024 cells, so each block is 4 x 4
    // cells.
    const uint32_t side = std::min(std::bit_floor(maxSide), cells);
    // Powers of two all: a block lies within one tile, or covers whole tiles.
    const uint32_t block = cells / side;
    SampleBlock map{side, side, std::vector<float>(size_t(side) * side, 0.0f)};
    std::vector<double> sums(map.samples.size(), 0.0);
    for (uint32_t y = 0; y < tilesAcross; y++)
        for (uint32_t x = 0; x < tilesAcross; x++) {
            const TilePosition tile{first.x + x, first.y + y};
            std::string problem;
            const std::optional<SampleBlock> samples = ReadSampleBlock(layout.samplesPath(tile), &problem);
            if (!samples)
                throw WorldError("tile " + layout.tileName(tile) + ": its samples are " + problem);
            for (uint32_t r = 0; r < t; r++)
                for (uint32_t c = 0; c < t; c++) {
                    const size_t cellRow = size_t(y) * t + r, cellColumn = size_t(x) * t + c;
                    // Rows in the tile are t + 1 samples long although only t are used, hence the
                    // stride.
                    sums[(cellRow / block) * side + cellColumn / block] +=
                        samples->samples[size_t(r) * (t + 1) + c];
                }
        }
    const double count = double(block) * block;
    std::transform(sums.begin(), sums.end(), map.samples.begin(),
                   [count](double sum) { return static_cast<float>(sum / count); });
    return map;
}
