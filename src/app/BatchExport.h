#pragma once
// Batch mode: makes the terrain the options describe and writes the files they name, without a
// window or a display (SDL is never started), through the same build as the viewer (TerrainBuild.h).
// The picture is the built-in picture of that title, else a file; with no picture, the first built-in
// one, as the viewer starts. The steps default to the least the picture allows, the seed to the clock.
#include "app/Options.h"
#include "terrain/ElevationImport.h"
#include "terrain/HeightMapOutput.h"
#include "terrain/TerrainBuild.h"
#include "terrain/TerrainExport.h"
#include "terrain/TerrainRecipe.h"

#include <iosfwd>
#include <optional>

class BatchExport {
  public:
    explicit BatchExport(const Options& options) : options_(options) {}

    // One line per file written to out; errors to err. Returns the exit status: 0, 1 for a picture
    // that cannot be used or a file that cannot be written, 2 for steps outside the picture's range or
    // height-map settings its file cannot take.
    int run(std::ostream& out, std::ostream& err) const;

  private:
    // The recipe of --recipe, or the default one, with the command line's keys over it and its seed
    // chosen: the recorded one, the kept one, or the clock. Nothing after a bad recipe file (said on err).
    std::optional<TerrainRecipe> recipe(std::ostream& err) const;
    // The terrain from the opened height map (--open-heightmap), eroded when the recipe asks; false
    // after the reason went to err.
    bool openInto(const TerrainRecipe& recipe, BuiltTerrain& built, std::ostream& err) const;
    // The terrain of the elevation data, subdivided by the steps asked for and eroded when the recipe
    // asks; its facts into elevation. An exit status other than 0 when it cannot be made.
    int buildFromElevation(TerrainRecipe& recipe, std::optional<ElevationMap>& elevation, BuiltTerrain& built,
                           std::ostream& out, std::ostream& err) const;
    // The terrain of the picture and recipe; an exit status other than 0 when it cannot be made.
    int buildFromPicture(TerrainRecipe& recipe, BuiltTerrain& built, std::ostream& err) const;
    // Every file asked for; elevation, when the terrain is elevation data, georeferences them.
    // Each export of a picture's terrain with the recipe that rebuilds it beside it.
    int writeAll(const BuiltTerrain& built, const TerrainRecipe& recipe, const ElevationMap* elevation,
                 std::ostream& out, std::ostream& err) const;
    // The recipe beside an export of a terrain built from a picture.
    void writeSidecar(const std::string& file, ExportKind kind, uint16_t side, const TerrainRecipe& recipe,
                      const HeightMapView& view, const ElevationMap* elevation) const;
    // The splat, normal and colour maps asked for; false after an error.
    bool writeMaps(const BuiltTerrain& built, const TerrainRecipe& recipe, const ElevationMap* elevation,
                   std::optional<int32_t> seed, std::ostream& out, std::ostream& err) const;

    const Options& options_;
};
