/*
 * Turns the options into a recipe, makes the terrain from elevation data, an opened height map or
 * a picture, and writes the files asked for. run() fixes the order: the recipe, the checks that
 * need no terrain, the build, the recipe file, then the exports. The build functions still change
 * the recipe (step count, picture hash, mesh settings), so saving and exporting it have to follow
 * them. Each write passes through Written(), which groups its files and turns an ExportError into
 * a line on err, and the first failed write ends the run with status 1.
 */
#include "app/BatchExport.h"

#include "app/ColourMapTextures.h"
#include "app/SourcePictureChooser.h"
#include "engine/StringFormat.h"
#include "terrain/AtomicFileSet.h"
#include "terrain/ColourMapExport.h"
#include "terrain/ElevationImport.h"
#include "terrain/ElevationOutput.h"
#include "terrain/ErosionMaskExport.h"
#include "terrain/ExportError.h"
#include "terrain/ExportSidecar.h"
#include "terrain/HeightMapExport.h"
#include "terrain/HeightMapImport.h"
#include "terrain/HeightMapOutput.h"
#include "terrain/HeightMapResampling.h"
#include "terrain/MeshOutput.h"
#include "terrain/NormalMapExport.h"
#include "terrain/RecipeFile.h"
#include "terrain/RecipePictureLoad.h"
#include "terrain/RecipeSidecar.h"
#include "terrain/SplatMapExport.h"
#include "terrain/SubdivisionRange.h"
#include "terrain/TerrainBuild.h"
#include "terrain/TerrainExport.h"

#include <ctime>
#include <ostream>

namespace {

// Runs one write; false after an error, which goes to err.
template <class Write> bool Written(std::ostream& err, Write write) {
    // commit() is reached only when write() has returned. An ExportError on the way leaves the set
    // uncommitted, and files is destroyed before the handler prints. Other exception types are not
    // caught here and go on to the caller.
    try {
        AtomicFileSet files; // an export, its masks and its sidecar together or not at all
        write();
        files.commit();
    } catch (const ExportError& error) {
        err << "hillscape: " << OneLine(error.what()) << "\n";
        return false;
    }
    return true;
}

// Writes one export and says so with the side write returns, and the seed when one made the map;
// false after an error.
template <class Write>
bool Reported(const std::string& path, const HeightMapView& map, std::optional<int32_t> seed, Write write,
              std::ostream& out, std::ostream& err) {
    // The side comes out through this captured variable, because Written() itself only tells
    // whether the write went through. It is the side the write reported, which is printed instead
    // of the map's own.
    uint16_t side = 0;
    if (!Written(err, [&] { side = write(); })) {
        return false;
    }
    // The range is that of the map's samples, with no height scale applied. The line is printed
    // after the commit, so a failed file is not announced.
    const HeightRange range = HeightRangeOf(map);
    out << "Wrote " << PrintableName(path) << " (" << side << "x" << side;
    if (seed) {
        out << ", seed " << *seed;
    }
    out << ", heights " << range.min << " to " << range.max << ")\n";
    return true;
}

// The land at its true relief, as far as the height scale reaches, and no water over the lowest ground.
MeshSettings ElevationMesh(const ElevationMap& map, std::ostream& out) {
    MeshSettings mesh;
    // If the range ended at 4, a map with the true scale 10 would get 4, and the message below
    // would name both numbers; a map with the scale 3 would keep it without a message.
    mesh.heightScale = std::min(map.trueHeightScale, kHeightScaleRange.max);
    mesh.waterHeight = 0.0f;
    if (map.trueHeightScale > kHeightScaleRange.max) {
        out << "The true relief needs the height scale " << map.trueHeightScale << "; it is shown at "
            << kHeightScaleRange.max << "\n";
    }
    return mesh;
}

} // namespace

std::optional<TerrainRecipe> BatchExport::recipe(std::ostream& err) const {
    TerrainRecipe recipe;
    // The starting picture is the first title of the chooser, with the other two fields left
    // empty. A recipe file replaces the whole recipe below, this picture included.
    recipe.picture = {SourcePictureChooser::popupTitles().front(), "", ""};
    if (options_.recipeFile) {
        RecipeRead read = ReadRecipeFile(*options_.recipeFile, SourcePictureChooser::builtInTitles());
        if (!read.recipe) {
            err << "hillscape: " << read.error << "\n";
            return std::nullopt;
        }
        recipe = std::move(*read.recipe);
    }
    // Has to follow the recipe file: the move above replaces every field, so keys applied earlier
    // would be lost and the command line would no longer win.
    options_.applyTo(recipe);
    // The seed is settled once, before any build, so the build, the saved recipe and the report
    // lines can all read the same one.
    recipe.seed.forRecordedBuild(std::time(nullptr));
    return recipe;
}

// options_.openHeightMap must be set, since it is dereferenced without a test; run() calls this
// only in the branch where it is.
bool BatchExport::openInto(const TerrainRecipe& recipe, BuiltTerrain& built, std::ostream& err) const {
    HeightMapOpen open = OpenHeightMap(*options_.openHeightMap, options_.r16);
    if (!open.map) {
        err << "hillscape: " << open.error << "\n";
        return false;
    }
    // Moves the samples out, so open.map no longer holds them afterwards. Erosion works on built
    // and therefore comes second; the members left empty here are what writeAll() reads as "not
    // eroded" when there is no flow.
    built = {std::move(open.map->samples), open.map->side, {}, {}, {}, {}};
    ErodeForRecipe(recipe, built, options_.threads);
    return true;
}

int BatchExport::run(std::ostream& out, std::ostream& err) const {
    std::optional<TerrainRecipe> start = recipe(err);
    if (!start) {
        return 2;
    }
    // From here on the name means the local recipe and hides the member function recipe(), which
    // is why that call stands above.
    TerrainRecipe& recipe = *start;
    // Asked before anything is built, so settings that the file's format cannot take end the run
    // with status 2 without the cost of a terrain.
    if (options_.heightMapExport) {
        const std::string problem = HeightMapOutputProblem(
            *options_.heightMapExport, HeightMapOutputFor(recipe.exports, recipe.mesh.heightScale));
        if (!problem.empty()) {
            err << "hillscape: " << OneLine(problem) << "\n";
            return 2;
        }
    }
    // Both sources are refused before any data is loaded, so this combination leaves no file
    // behind.
    if ((options_.elevation || options_.openHeightMap) && options_.saveRecipe) {
        err << "hillscape: --save-recipe: a terrain from elevation data or a height map has no recipe\n";
        return 2;
    }
    std::optional<ElevationMap> elevation;
    BuiltTerrain built;
    // Elevation data is tested first and would win over an opened height map; the picture is the
    // fallback. Only the first branch fills elevation, and the others leave it empty.
    if (options_.elevation) {
        if (const int status = buildFromElevation(recipe, elevation, built, out, err); status != 0) {
            return status;
        }
    } else if (options_.openHeightMap) {
        if (!openInto(recipe, built, err)) {
            return 1;
        }
    } else if (const int status = buildFromPicture(recipe, built, err); status != 0) {
        return status;
    }
    // Follows the build because buildFromPicture() sets the step count and the picture's hash that
    // the file is to hold. The file has a set of its own, so an export that fails later does not
    // take it back.
    if (options_.saveRecipe) {
        if (!Written(err, [&] { WriteRecipeFile(*options_.saveRecipe, recipe); })) {
            return 1;
        }
        out << "Wrote " << PrintableName(*options_.saveRecipe) << " (recipe, seed " << recipe.seed.current()
            << ")\n";
    }
    // The pointer leads into this frame's optional, which outlives the call. Null tells writeAll()
    // that the terrain is not elevation data.
    return writeAll(built, recipe, elevation ? &*elevation : nullptr, out, err);
}

int BatchExport::buildFromElevation(TerrainRecipe& recipe, std::optional<ElevationMap>& elevation,
                                    BuiltTerrain& built, std::ostream& out, std::ostream& err) const {
    ElevationLoad load = LoadElevation(*options_.elevation, options_.elevationSide, options_.elevationFit);
    if (!load.map) {
        err << "hillscape: " << PrintableName(*options_.elevation) << ": " << load.error << "\n";
        return 1;
    }
    ElevationMap& map = *load.map;
    // The range depends on the side the data was loaded at, so the steps can be checked only now.
    // Unusable data gives status 1, a step count out of range gives 2.
    const SubdivisionRange range = SubdivisionRangeForSize(map.side, recipe.largeMaps);
    // Without a step option the data is not subdivided, whatever count the recipe carries. Zero is
    // accepted even where range.minValue is higher, so only the upper end is tested.
    const int steps = options_.steps ? recipe.subdivisionSteps : 0;
    if (steps > range.maxValue) {
        err << "hillscape: --steps: " << steps << " is outside the range 0 to " << range.maxValue
            << " for elevation data of " << map.side << "x" << map.side << "\n";
        return 2;
    }
    recipe.subdivisionSteps = static_cast<uint8_t>(steps);
    // Replaces the mesh settings as a whole, so a height scale or water level from the recipe does
    // not reach the exports of elevation data.
    recipe.mesh = ElevationMesh(map, out);
    // Reads the loaded samples, so it has to run before they are cleared below. The grid is then
    // refined by the same step count as the heights.
    SubdividedHeightMap subdivided = SubdivideForRecipe(recipe, map.samples, map.side);
    RefineElevationGrid(map, recipe.subdivisionSteps);
    map.samples.clear(); // the built heights are the terrain from here on
    built = {std::move(subdivided.samples), subdivided.size, {}, {}, {}, {}};
    ErodeForRecipe(recipe, built, options_.threads);
    // Reached only on success; after an early return the caller's optional is still empty.
    elevation = std::move(map);
    return 0;
}

int BatchExport::buildFromPicture(TerrainRecipe& recipe, BuiltTerrain& built, std::ostream& err) const {
    const std::string path = SourcePictureChooser::pathOf(recipe.picture);
    SourcePictureLoad load = LoadRecipePicture(recipe.picture, path);
    if (!load.picture) {
        // A picture file is named as the options gave it, or by the recipe's path when they gave
        // none; a built-in picture is named by its resolved path.
        err << "hillscape: "
            << PrintableName(recipe.picture.builtIn.empty() ? options_.picture.value_or(path) : path) << ": "
            << RefusalWithCause(load) << "\n";
        return 1;
    }
    const SourcePicture& picture = *load.picture;
    // The hash ties the recipe to the contents of the file, not just to its path. A built-in
    // picture is known by its title and gets no hash here.
    if (recipe.picture.builtIn.empty()) {
        recipe.picture.sha256 = picture.sha256;
    }
    const SubdivisionRange range = SubdivisionRangeForSize(picture.size, recipe.largeMaps);
    // A count counts as chosen when a recipe file or the options brought it, and is then checked
    // instead of adjusted. With a range of 2 to 5, a run without a choice takes 2, while a recipe
    // file that says 1 ends with status 2.
    const bool stepsChosen = options_.recipeFile || options_.gives("--steps") || options_.steps;
    const int steps = stepsChosen ? recipe.subdivisionSteps : range.minValue;
    if (steps < range.minValue || steps > range.maxValue) {
        // The message blames the place the number came from: --steps when it was given or there is
        // no recipe file, else the file's own key.
        const std::string key = options_.gives("--steps") || !options_.recipeFile
                                    ? std::string("--steps")
                                    : *options_.recipeFile + ": subdivisionSteps";
        err << "hillscape: " << key << ": " << steps << " is outside the range " << range.minValue << " to "
            << range.maxValue << " for a " << picture.size << "x" << picture.size << " picture\n";
        return 2;
    }
    recipe.subdivisionSteps = static_cast<uint8_t>(steps);
    // A run that exports no terrain skips the costly part and leaves built empty; the step count
    // and the hash above are settled all the same for the saved recipe.
    if (options_.exportsTerrain()) {
        built = BuildTerrain(recipe, picture, options_.threads);
    }
    return 0;
}

int BatchExport::writeAll(const BuiltTerrain& built, const TerrainRecipe& recipe,
                          const ElevationMap* elevation, std::ostream& out, std::ostream& err) const {
    const HeightMapView view{built.heights, built.size};
    const MeshSettings& mesh = recipe.mesh;
    // No noise made an opened map, nor elevation data that is not subdivided.
    const std::optional<int32_t> seed = options_.openHeightMap || (elevation && recipe.subdivisionSteps == 0)
                                            ? std::nullopt
                                            : std::optional(recipe.seed.current());
    // Called from inside each write, so the sidecar falls into the same file set as its export,
    // and a sidecar that fails takes the export with it.
    const auto sidecar = [&](const std::string& file, ExportKind kind, uint16_t side) {
        writeSidecar(file, kind, side, recipe, view, elevation);
    };
    // Turns false at the first failure and so skips the groups after it; files committed earlier
    // stay.
    bool ok = true;
    if (options_.heightMapExport) {
        const std::string& file = *options_.heightMapExport;
        ok = Reported(
            file, view, seed,
            [&] {
                // Read after the build, so for elevation data the height scale is the one
                // ElevationMesh() chose.
                const HeightMapOutputSettings output =
                    HeightMapOutputFor(recipe.exports, recipe.mesh.heightScale);
                const uint16_t side = elevation ? ExportElevationHeightMap(file, *elevation, view, output)
                                                : ExportHeightMapOutput(file, view, output);
                // Empty flow means that no erosion took place, and then there are no masks to
                // write.
                if (!built.flow.empty()) {
                    ExportErosionMasks(file, built.flow, built.deposition, built.channels, built.wear,
                                       built.size);
                }
                sidecar(file, ExportKind::heightMap, side);
                return side;
            },
            out, err);
        // The masks were committed together with the height map, so their lines wait until that
        // write has succeeded.
        if (ok && !built.flow.empty()) {
            for (const std::string& mask : ErosionMaskPaths(file, !built.channels.empty())) {
                out << "Wrote " << PrintableName(mask) << " (beside " << PrintableName(file) << ")\n";
            }
        }
    }
    if (ok && options_.meshExport) {
        const std::string& file = *options_.meshExport;
        ok = Reported(
            file, view, seed,
            [&] {
                if (!recipe.exports.mesh.simplifies()) {
                    ExportMesh(file, view, mesh);
                } else {
                    const MeshOutputReport report =
                        ExportSimplifiedMesh(file, view, mesh, recipe.exports.mesh);
                    // Printed inside the write, and so ahead of the "Wrote" line. One file reads
                    // "in 1 file", four read "in 4 tiles".
                    out << "Simplified " << PrintableName(file) << " to " << report.triangles << " of "
                        << report.fullTriangles << " triangles in " << report.files.size()
                        << (report.files.size() == 1 ? " file" : " tiles") << ", largest vertical error "
                        << report.largestError << "\n";
                }
                sidecar(file, ExportKind::mesh, view.size);
                return view.size;
            },
            out, err);
    }
    // The maps are tried only when the exports above succeeded; the whole && expression picks the
    // status, since it binds tighter than the conditional.
    return ok && writeMaps(built, recipe, elevation, seed, out, err) ? 0 : 1;
}

// The recipe that rebuilds the export, beside it; elevation data and an opened map have none.
void BatchExport::writeSidecar(const std::string& file, ExportKind kind, uint16_t side,
                               const TerrainRecipe& recipe, const HeightMapView& view,
                               const ElevationMap* elevation) const {
    if (!elevation && !options_.openHeightMap) {
        // The format is dereferenced without a test, so file must have a name that
        // ExportFormatForPath() knows for this kind.
        WriteRecipeSidecar(
            file, recipe,
            {side, HeightRangeOf(view), ExportFormatForPath(file, kind)->byteOrder, HILLSCAPE_VERSION});
    }
}

bool BatchExport::writeMaps(const BuiltTerrain& built, const TerrainRecipe& recipe,
                            const ElevationMap* elevation, std::optional<int32_t> seed, std::ostream& out,
                            std::ostream& err) const {
    const HeightMapView view{built.heights, built.size};
    const MeshSettings& mesh = recipe.mesh;
    // A map that was not asked for counts as written, so the && chain below goes on to the next
    // one; a failed map ends the chain.
    auto written = [&](const std::optional<std::string>& file, auto write) {
        return !file ||
               Reported(
                   *file, view, seed,
                   [&] {
                       write(*file);
                       // The maps are PNG files, as a height map in that format.
                       writeSidecar(*file, ExportKind::heightMap, view.size, recipe, view, elevation);
                       return view.size;
                   },
                   out, err);
    };
    const SplatInputs splat{view, mesh, built.flow, built.deposition};
    const NormalMapFormat& normalMap = recipe.exports.normalMap;
    // The textures are loaded inside the colour map's own write. Runs without a colour map do not
    // need them, and the ExportError for a missing one ends up in Written().
    return written(options_.splatExport,
                   [&](const std::string& file) { WriteSplatMaps(file, splat, recipe.exports.splat); }) &&
           written(options_.normalMapExport,
                   [&](const std::string& file) { WriteNormalMap(file, view, mesh, normalMap); }) &&
           written(options_.colourMapExport, [&](const std::string& file) {
               WriteColourMap(file, view, mesh, LoadColourMapTextures(file));
           });
}
