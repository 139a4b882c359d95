#pragma once
// The jobs that build a world, each runnable on its own machine in any order within its stage:
//   tile   (one per tile)  subdivides the tile, or with erosion the square around it, and erodes it;
//   blend  (one per tile, only with erosion) blends the eroded squares that cover the tile, each
//          weighted by its distance from its own cut edges, so neighbours compute their shared edge
//          from the same squares in the same order and get the same bits;
//   finish (one)           checks every tile (present, its hash, its edges equal to its neighbours'),
//          takes the world's height range from them (so 16-bit tiles quantise alike), writes the tiles
//          in the recipe's formats with a sidecar each and the world's manifest.
// A tile or blend job whose result is already there with its hash matching does nothing, and one
// killed part-way leaves nothing half-written (VerifiedSamples.h), so running a job again gives the
// same bytes.
#include "terrain/Erosion.h"
#include "terrain/HeightMapExport.h"
#include "terrain/VerifiedSamples.h"
#include "terrain/WorldLayout.h"

#include <string>

enum class JobResult { built, alreadyDone };

struct WorldSummary {
    HeightRange range;
    // Largest difference between neighbouring samples across a seam between tiles, and inside a tile.
    double largestSeamStep = 0;
    double largestInnerStep = 0;
};

class WorldBuild {
  public:
    // threadCount 0: all cores, for erosion; control, when given, sees every erosion step.
    WorldBuild(const WorldLayout& layout, int threadCount, ErosionRunControl* control = nullptr);

    JobResult tile(TilePosition tile) const;
    JobResult blend(TilePosition tile) const;
    // Throws WorldError "tile NAME: REASON" for the first tile that fails a check.
    WorldSummary finish() const;

  private:
    SampleBlock blended(TilePosition tile) const;
    void writeOutputs(TilePosition tile, const SampleBlock& samples, const HeightRange& range) const;
    void writeManifest(const WorldSummary& summary) const;
    [[noreturn]] void failTile(TilePosition tile, const std::string& reason) const;

    const WorldLayout& layout_;
    int threads_;
    ErosionRunControl* control_;
};
