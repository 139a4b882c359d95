#pragma once
// Where a world's tiles lie and what their files are called. Tile (x, y) is column x and row y of the
// tiles, row 0 at the top; it holds the world's samples [x t, x t + t] x [y t, y t + t], so neighbours
// share their edge samples (tileSide + 1 samples a side, as the engines import tiles).
//
// With erosion each tile erodes a square of tileSide + 1 + 2 margin samples around itself (moved
// inwards at the world's edges, so every square has the same side and cell size), and a second job
// blends the squares that cover the tile. The margin should be about the distance the run's effects
// travel: each time step moves water and sediment by at most a cell or two, so a margin of half the
// erosion's steps leaves only the faint far effects to the blend; the seams' jumps fall as it grows
// (bench/RESULTS.md and the world's test measure them).
#include "terrain/WorldRecipe.h"

#include <string>

struct TilePosition {
    uint32_t x = 0;
    uint32_t y = 0;
};

class WorldLayout {
  public:
    // The recipe must outlive the layout. Work files go to outputFolder/NAME.work.
    WorldLayout(const WorldRecipe& recipe, std::string outputFolder);

    const WorldRecipe& recipe() const { return recipe_; }
    TilePosition position(uint32_t index) const;
    uint32_t index(TilePosition tile) const { return tile.y * recipe_.tilesPerSide + tile.x; }
    std::string tileName(TilePosition tile) const;
    SampleRegion tileRegion(TilePosition tile) const;
    SampleRegion erodedRegion(TilePosition tile) const;
    bool erodes() const { return recipe_.erosion.enabled(); }

    // The tile's samples as its jobs leave them: the eroded square, and the finished tile; and the
    // export job's record of the files it wrote from them.
    std::string erodedPath(TilePosition tile) const;
    std::string samplesPath(TilePosition tile) const;
    std::string exportRecordPath(TilePosition tile) const;
    std::string outputPath(TilePosition tile, TileFormat format) const;
    std::string manifestPath() const;
    std::string workFolder() const;

  private:
    SampleSpan erodedSpan(uint32_t tile) const;
    const WorldRecipe& recipe_;
    std::string folder_;
};
