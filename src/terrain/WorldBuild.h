#pragma once
// The jobs that build a world, each runnable on its own machine in any order within its stage:
//   tile   (one per tile)  subdivides the tile, or with erosion the square around it, and erodes it;
//   blend  (one per tile, only with erosion) blends the eroded squares that cover the tile, each
//          weighted by its distance from its own cut edges, so neighbours compute their shared edge
//          from the same squares in the same order and get the same bits;
//   export (one per tile)  takes the world's height range from the ranges recorded beside every tile's
//          samples (so 16-bit tiles quantise alike; each job finds the same range, so no job of its own
//          is needed), and writes its tile in the recipe's formats with its sidecar;
//   finish (one)           checks every tile (its files present with the hashes in its sidecar, written
//          from the tile's samples over the world's range, its edges equal to its neighbours') and
//          writes the world's manifest. It reads the tiles' edges and small records, never whole tiles.
// A job whose result is already there and verified does nothing, and one killed part-way leaves
// nothing half-written (VerifiedSamples.h), so running a job again gives the same bytes.
#include "terrain/Erosion.h"
#include "terrain/HeightMapExport.h"
#include "terrain/VerifiedSamples.h"
#include "terrain/WorldLayout.h"

#include <nlohmann/json.hpp>

#include <optional>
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
    JobResult exportTile(TilePosition tile) const;
    // Throws WorldError "tile NAME: REASON" for the first tile that fails a check.
    WorldSummary finish() const;

  private:
    // What an export job left, checked against the files and the tile's samples.
    struct ExportedTile {
        nlohmann::json record; // the job's own: its samples' hash, the range, the tile's steps
        nlohmann::json files;  // the sidecar's: each format's file and hash
    };

    SampleBlock blended(TilePosition tile) const;
    HeightRange worldRange() const;
    nlohmann::json writeOutputs(TilePosition tile, const SampleBlock& samples,
                                const HeightRange& range) const;
    // The tile's export when its files are there with their hashes, written from its samples as they
    // are now over the range; otherwise why not (in problem).
    std::optional<ExportedTile> exported(TilePosition tile, const HeightRange& range,
                                         std::string& problem) const;
    // The files listed in the tile's sidecar, when every format's file is there with its hash.
    std::optional<nlohmann::json> checkedFiles(TilePosition tile, std::string& problem) const;
    void checkEdges(TilePosition tile, const BlockEdges& edges, const BlockEdges* left,
                    const BlockEdges* above) const;
    void writeManifest(const WorldSummary& summary, const nlohmann::json& tiles) const;
    [[noreturn]] void failTile(TilePosition tile, const std::string& reason) const;

    const WorldLayout& layout_;
    int threads_;
    ErosionRunControl* control_;
};
