#include "app/BatchExport.h"

#include "app/ColourMapTextures.h"
#include "app/SourcePictureChooser.h"
#include "engine/StringFormat.h"
#include "terrain/AtomicFileSet.h"
#include "terrain/ColourMapExport.h"
#include "terrain/ElevationImport.h"
#include "terrain/ErosionMaskExport.h"
#include "terrain/ExportError.h"
#include "terrain/ExportSidecar.h"
#include "terrain/GeoTiffExport.h"
#include "terrain/HeightMapExport.h"
#include "terrain/HeightMapImport.h"
#include "terrain/HeightMapOutput.h"
#include "terrain/HeightMapResampling.h"
#include "terrain/MeshOutput.h"
#include "terrain/NormalMapExport.h"
#include "terrain/RecipePictureLoad.h"
#include "terrain/SplatMapExport.h"
#include "terrain/SubdivisionRange.h"
#include "terrain/TerrainBuild.h"
#include "terrain/TerrainExport.h"

#include <ctime>
#include <ostream>

namespace {

// Writes one export and says so with the side write returns; false after an error.
template <class Write>
bool Written(const std::string& path, const HeightMapView& map, int32_t seed, Write write, std::ostream& out,
             std::ostream& err) {
    uint16_t side = 0;
    try {
        AtomicFileSet files; // the map, its masks and its sidecar together or not at all
        side = write();
        files.commit();
    } catch (const ExportError& error) {
        err << "hillscape: " << OneLine(error.what()) << "\n";
        return false;
    }
    const HeightRange range = HeightRangeOf(map);
    out << "Wrote " << PrintableName(path) << " (" << side << "x" << side << ", seed " << seed << ", heights "
        << range.min << " to " << range.max << ")\n";
    return true;
}

bool IsTiff(const std::string& path) {
    const ExportFormat* format = ExportFormatForPath(path, ExportKind::heightMap);
    return format != nullptr && format->extensions.front() == ".tif";
}

// The georeferenced map in metres, at the export's side.
uint16_t ExportGeoTiff(const std::string& path, const ElevationMap& map, std::optional<uint16_t> side) {
    const uint16_t written = side.value_or(map.side);
    const std::vector<float> samples = ResampleHeightMap(map.view(), written);
    WriteGeoTiff(path, map, {samples, written});
    return written;
}

nlohmann::json ElevationFacts(const ElevationMap& map) {
    nlohmann::json facts = {{"lowestMetres", map.lowestMetres},
                            {"highestMetres", map.highestMetres},
                            {"spacingMetres", map.spacingMetres},
                            {"side", map.side},
                            {"trueHeightScale", map.trueHeightScale}};
    if (map.georeference) {
        facts["geoTransform"] = map.georeference->geoTransform;
        facts["projection"] = map.georeference->projection;
    }
    return facts;
}

// The land at its true relief, as far as the height scale reaches, and no water over the lowest ground.
MeshSettings ElevationMesh(const ElevationMap& map, std::ostream& out) {
    MeshSettings mesh;
    mesh.heightScale = std::min(map.trueHeightScale, kHeightScaleRange.max);
    mesh.waterHeight = 0.0f;
    if (map.trueHeightScale > kHeightScaleRange.max) {
        out << "The true relief needs the height scale " << map.trueHeightScale << "; it is shown at "
            << kHeightScaleRange.max << "\n";
    }
    return mesh;
}

} // namespace

TerrainRecipe BatchExport::recipe() const {
    TerrainRecipe recipe;
    recipe.picture = SourcePictureChooser::recipePictureNamed(
        options_.picture.value_or(SourcePictureChooser::popupTitles().front()));
    recipe.largeMaps = options_.largeMaps;
    recipe.roughness = options_.roughness;
    recipe.erosion = options_.erosion;
    recipe.mesh = options_.mesh;
    if (options_.seed) {
        recipe.seed.keep(*options_.seed);
    }
    recipe.seed.forBuild(std::time(nullptr));
    return recipe;
}

HeightMapOutputSettings BatchExport::heightMapOutput() const {
    return {options_.exportSize, options_.preset ? EnginePresetNamed(*options_.preset) : nullptr,
            options_.mesh.heightScale};
}

bool BatchExport::openInto(const TerrainRecipe& recipe, BuiltTerrain& built, std::ostream& err) const {
    HeightMapOpen open = OpenHeightMap(*options_.openHeightMap, options_.r16);
    if (!open.map) {
        err << "hillscape: " << open.error << "\n";
        return false;
    }
    built = {std::move(open.map->samples), open.map->side, {}, {}, {}, {}};
    ErodeForRecipe(recipe, built, options_.threads);
    return true;
}

int BatchExport::run(std::ostream& out, std::ostream& err) const {
    if (options_.heightMapExport) {
        const std::string problem = HeightMapOutputProblem(*options_.heightMapExport, heightMapOutput());
        if (!problem.empty()) {
            err << "hillscape: " << OneLine(problem) << "\n";
            return 2;
        }
    }
    if (options_.meshExport) {
        const std::string problem = MeshOutputProblem(*options_.meshExport, options_.simplify);
        if (!problem.empty()) {
            err << "hillscape: " << OneLine(problem) << "\n";
            return 2;
        }
    }
    std::optional<ElevationMap> elevation;
    BuiltTerrain built;
    TerrainRecipe recipe = this->recipe();
    if (options_.elevation) {
        ElevationLoad load =
            LoadElevation(*options_.elevation, options_.elevationSide, options_.elevationFit);
        if (!load.map) {
            err << "hillscape: " << PrintableName(*options_.elevation) << ": " << load.error << "\n";
            return 1;
        }
        elevation = std::move(load.map);
        built.heights = elevation->samples;
        built.size = elevation->side;
        recipe.mesh = ElevationMesh(*elevation, out);
    } else if (options_.openHeightMap) {
        if (!openInto(recipe, built, err)) {
            return 1;
        }
    } else if (const int status = buildFromPicture(recipe, built, err); status != 0) {
        return status;
    }
    return writeAll(built, recipe.mesh, recipe.seed.current(), elevation ? &*elevation : nullptr, out, err);
}

int BatchExport::buildFromPicture(TerrainRecipe& recipe, BuiltTerrain& built, std::ostream& err) const {
    const std::string path = SourcePictureChooser::pathOf(recipe.picture);
    SourcePictureLoad load = LoadRecipePicture(recipe.picture, path);
    if (!load.picture) {
        err << "hillscape: " << PrintableName(options_.picture.value_or(path)) << ": "
            << RefusalWithCause(load) << "\n";
        return 1;
    }
    const SourcePicture& picture = *load.picture;
    recipe.picture.sha256 = recipe.picture.builtIn.empty() ? picture.sha256 : "";
    const SubdivisionRange range = SubdivisionRangeForSize(picture.size, recipe.largeMaps);
    const int steps = options_.steps.value_or(range.minValue);
    if (steps < range.minValue || steps > range.maxValue) {
        err << "hillscape: --steps: " << steps << " is outside the range " << range.minValue << " to "
            << range.maxValue << " for a " << picture.size << "x" << picture.size << " picture\n";
        return 2;
    }
    recipe.subdivisionSteps = static_cast<uint8_t>(steps);
    built = BuildTerrain(recipe, picture, options_.threads);
    return 0;
}

int BatchExport::writeAll(const BuiltTerrain& built, const MeshSettings& mesh, int32_t seed,
                          const ElevationMap* elevation, std::ostream& out, std::ostream& err) const {
    const HeightMapView view{built.heights, built.size};
    bool ok = true;
    if (options_.heightMapExport) {
        const std::string& file = *options_.heightMapExport;
        ok = Written(
            file, view, seed,
            [&] {
                const uint16_t side = elevation && IsTiff(file) && !options_.preset
                                          ? ExportGeoTiff(file, *elevation, options_.exportSize)
                                          : ExportHeightMapOutput(file, view, heightMapOutput());
                if (elevation) {
                    WriteSidecarSection(file, "elevation", ElevationFacts(*elevation));
                }
                if (!built.flow.empty()) {
                    ExportErosionMasks(file, built.flow, built.deposition, built.size);
                }
                return side;
            },
            out, err);
    }
    if (ok && options_.meshExport) {
        const std::string& file = *options_.meshExport;
        ok = Written(
            file, view, seed,
            [&] {
                if (!simplifies()) {
                    ExportMesh(file, view, mesh);
                    return view.size;
                }
                const MeshOutputReport report = ExportSimplifiedMesh(file, view, mesh, options_.simplify);
                out << "Simplified " << PrintableName(file) << " to " << report.triangles << " of "
                    << report.fullTriangles << " triangles in " << report.files.size()
                    << (report.files.size() == 1 ? " file" : " tiles") << ", largest vertical error "
                    << report.largestError << "\n";
                return view.size;
            },
            out, err);
    }
    return ok && writeMaps(built, mesh, seed, out, err) ? 0 : 1;
}

bool BatchExport::simplifies() const {
    const SimplifyTarget& target = options_.simplify;
    return target.largestError > 0.0f || target.triangleBudget > 0 || target.tiles > 1;
}

bool BatchExport::writeMaps(const BuiltTerrain& built, const MeshSettings& mesh, int32_t seed,
                            std::ostream& out, std::ostream& err) const {
    const HeightMapView view{built.heights, built.size};
    auto written = [&](const std::optional<std::string>& file, auto write) {
        return !file || Written(
                            *file, view, seed,
                            [&] {
                                write(*file);
                                return view.size;
                            },
                            out, err);
    };
    const SplatInputs splat{view, mesh, built.flow, built.deposition};
    return written(options_.splatExport,
                   [&](const std::string& file) { WriteSplatMaps(file, splat, SplatRules{}); }) &&
           written(options_.normalMapExport,
                   [&](const std::string& file) { WriteNormalMap(file, view, mesh, options_.normalMap); }) &&
           written(options_.colourMapExport, [&](const std::string& file) {
               WriteColourMap(file, view, mesh, LoadColourMapTextures(file));
           });
}
