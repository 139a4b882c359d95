/*
 * Takes each export down one path: ask for a file name, write everything inside one file set, then
 * note the success or show the failure. The export methods differ in the callbacks they hand to
 * saveThrough, which write the files, name those beside them and draw choices in the save panel.
 * Some callbacks hold references to locals of the export method, so they may be used only until it
 * returns. The map and mesh exports first refuse a changing terrain and finish by writing the
 * recipe beside the file.
 */
#include "app/ExportActions.h"

#include "app/ColourMapTextures.h"
#include "app/FractalTerrain.h"
#include "app/HeightMapSaveControls.h"
#include "app/LastFolders.h"
#include "engine/Platform.h"
#include "terrain/AtomicFileSet.h"
#include "terrain/ColourMapExport.h"
#include "terrain/ElevationOutput.h"
#include "terrain/ErosionMaskExport.h"
#include "terrain/ExportError.h"
#include "terrain/HeightMapExport.h"
#include "terrain/HeightMapOutput.h"
#include "terrain/MeshOutput.h"
#include "terrain/RecipeSidecar.h"
#include "terrain/RgbPngExport.h"
#include "terrain/SplatMapExport.h"
#include "terrain/TerrainExport.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kScreenshotTypes = {"png"};
const std::vector<std::string> kPngTypes = {"png"};

// A map still eroding, or one on its way to the screen (whose recipe is already the panel's while
// the heights are still the map before), is not the one the panel will describe once it is done.
bool RefusedWhileChanging(const FractalTerrain& terrain) {
    // Erosion is asked about first, so its message is the one shown when both hold.
    const char* message = terrain.erosion().running() ? kExportWhileErodingMessage
                          : terrain.preparingMap()    ? kExportWhilePreparingMessage
                                                      : nullptr;
    if (message != nullptr) {
        CurrentPlatform().runAlert("Fractal Terrain", message, "OK");
    }
    return message != nullptr;
}

// How long "Saved NAME" stays in the panel.
constexpr double kSavedNoticeSeconds = 4.0;

} // namespace

// Asks where to save, starting in the folder this kind was last saved in, and writes there, every
// file of the export or none; a failure becomes the alert, a success the panel's notice.
void ExportActions::saveThrough(const std::string& kind, const std::string& name,
                                const std::vector<std::string>& types,
                                const std::function<void(const std::string&)>& write,
                                const SideFiles& sideFiles, const SaveAccessory& accessory) {
    LastFolders& folders = LastFolders::shared();
    const std::optional<std::string> path =
        CurrentPlatform().runSavePanel(folders.folderFor(kind), name, types, sideFiles, accessory);
    // The panel was cancelled: neither the remembered folder nor the notice changes.
    if (!path) {
        return;
    }
    // Done before writing, so the folder is kept even if the write fails.
    folders.remember(kind, *path);
    try {
        // Has to exist before write runs. An exception from write skips the commit and the notice
        // after it.
        AtomicFileSet files;
        write(*path);
        files.commit();
        saved_ = SavedFile{std::filesystem::path(*path).filename().string(), clock_()};
    } catch (const ExportError& error) {
        // Only an ExportError ends here; other exceptions pass on to the caller. An earlier save's
        // notice is left as it was.
        CurrentPlatform().runAlert("Fractal Terrain", error.what(), "OK");
    }
}

std::optional<std::string> ExportActions::savedNotice() const {
    // A file saved at 10.0 is still named at 14.0 and no longer at 14.1.
    if (!saved_ || clock_() - saved_->at > kSavedNoticeSeconds) {
        return std::nullopt;
    }
    return "Saved " + saved_->name;
}

// The time of the last save was read from the clock before, so set the clock before saving, or the
// two times can't be compared.
void ExportActions::useClock(std::function<double()> clock) {
    clock_ = std::move(clock);
}

void ExportActions::exportHeightMap() {
    if (RefusedWhileChanging(terrain_)) {
        return;
    }
    ExportSettings chosen = heightMapChoices_; // the save panel's, kept for the next export once saved
    const float heightScale = terrain_.recipe().mesh.heightScale;
    const std::vector<std::string> types = HeightMapOutputTypes(HeightMapOutputFor(chosen, heightScale));
    // Read once before the panel opens, so that the files it names and the files written follow
    // the same answer about masks.
    const bool masks = !terrain_.erosion().masks().empty(), drainage = terrain_.erosion().masks().drained();
    saveThrough(
        "height map", "terrain." + types.front(), types,
        [this, masks, heightScale, &chosen](const std::string& path) {
            // Reached only after a path was picked, so cancelling the panel leaves the earlier
            // choices in place.
            heightMapChoices_ = chosen;
            // Worked out again, because the controls in the panel may have altered chosen since
            // the types were first listed.
            const HeightMapOutputSettings settings = HeightMapOutputFor(chosen, heightScale);
            // Checked before this callback writes anything; the exception becomes saveThrough's
            // alert.
            if (const std::string problem = HeightMapOutputProblem(path, settings); !problem.empty()) {
                throw ExportError("Can't write " + path + ": " + problem);
            }
            const HeightMapView map{terrain_.heightMap, terrain_.heightMapSize};
            const std::optional<ElevationMap>& elevation = terrain_.shownElevation();
            // The side comes back from the writer because it can differ from the terrain's own;
            // the recipe records this one, while the masks below are passed the terrain's.
            const uint16_t side = elevation ? ExportElevationHeightMap(path, *elevation, map, settings)
                                            : ExportHeightMapOutput(path, map, settings);
            if (masks) {
                const ErosionMasks& shown = terrain_.erosion().masks();
                ExportErosionMasks(path, shown.flow, shown.deposition, shown.channels, shown.wear,
                                   terrain_.heightMapSize);
            }
            writeRecipeBeside(path, ExportKind::heightMap, chosen, side);
        },
        [masks, drainage](const std::string& path) {
            return masks ? ErosionMaskPaths(path, drainage) : std::vector<std::string>{};
        },
        [this, heightScale, &chosen](std::vector<std::string>& offered) {
            DrawHeightMapSaveControls(chosen, terrain_.heightMapSize, heightScale);
            // The choices decide which file types fit, so the list is renewed whenever the
            // controls are drawn.
            offered = HeightMapOutputTypes(HeightMapOutputFor(chosen, heightScale));
        });
}

void ExportActions::exportMesh(const SimplifyTarget& simplify) {
    if (RefusedWhileChanging(terrain_)) {
        return;
    }
    saveThrough(
        "mesh", "terrain.glb", ExportTypes(ExportKind::mesh),
        [this, simplify](const std::string& path) {
            const HeightMapView map{terrain_.heightMap, terrain_.heightMapSize};
            if (simplify.simplifies()) {
                ExportSimplifiedMesh(path, map, terrain_.recipe().mesh, simplify);
            } else {
                ExportMesh(path, map, terrain_.recipe().mesh);
            }
            // Holds the mesh choices alone; the other export settings stay at their defaults.
            ExportSettings output;
            output.mesh = simplify;
            writeRecipeBeside(path, ExportKind::mesh, output, map.size);
        },
        [simplify](const std::string& path) {
            std::vector<std::string> tiles; // asked about before any is replaced
            // With 3 tiles a side, t runs from 0 to 8 and t = 5 gives the pair 1, 2. For 0 or 1
            // tiles the first test ends the loop before any division.
            for (uint32_t t = 0; simplify.tiles > 1 && t < simplify.tiles * simplify.tiles; ++t) {
                tiles.push_back(TilePath(path, t / simplify.tiles, t % simplify.tiles));
            }
            return tiles;
        });
}

// The path's ending has to be a format of kind, as the format found for it is used directly. Call
// this within saveThrough's write callback, so that the recipe is written before the commit.
void ExportActions::writeRecipeBeside(const std::string& path, ExportKind kind, const ExportSettings& output,
                                      uint16_t side) const {
    // A recipe beside an opened map would rebuild another terrain; batch mode writes none either.
    if (terrain_.shownMapIsOpened()) {
        return;
    }
    // A copy, so setting its exports leaves the terrain's own recipe alone.
    TerrainRecipe shown = terrain_.shownRecipe();
    shown.exports = output;
    const HeightMapView map{terrain_.heightMap, terrain_.heightMapSize};
    WriteRecipeSidecar(
        path, shown,
        {side, HeightRangeOf(map), ExportFormatForPath(path, kind)->byteOrder, HILLSCAPE_VERSION});
}

// Needs no check for a changing terrain, since the pixels are already in shot, and writes no
// recipe.
void ExportActions::saveScreenshot(const ViewScreenshot& shot) {
    saveThrough("screenshot", "screenshot.png", kScreenshotTypes,
                [&shot](const std::string& path) { WriteRgbPng(path, shot.width, shot.height, shot.rgb); });
}

void ExportActions::exportSplatMap(const SplatRules& rules) {
    if (RefusedWhileChanging(terrain_)) {
        return;
    }
    // The splat, normal and colour maps share the kind "map", and so one remembered folder.
    saveThrough("map", "terrain-splat.png", kPngTypes, [this, rules](const std::string& path) {
        WriteSplatMaps(path, terrain_.splatInputs(), rules);
        ExportSettings output;
        output.splat = rules;
        writeRecipeBeside(path, ExportKind::heightMap, output, terrain_.heightMapSize);
    });
}

void ExportActions::exportNormalMap(const NormalMapFormat& format) {
    if (RefusedWhileChanging(terrain_)) {
        return;
    }
    saveThrough("map", "terrain-normals.png", kPngTypes, [this, format](const std::string& path) {
        WriteNormalMap(path, {terrain_.heightMap, terrain_.heightMapSize}, terrain_.recipe().mesh, format);
        // Records the format used, so the recipe tells the depth and convention of the normals.
        ExportSettings output;
        output.normalMap = format;
        writeRecipeBeside(path, ExportKind::heightMap, output, terrain_.heightMapSize);
    });
}

void ExportActions::exportColourMap() {
    if (RefusedWhileChanging(terrain_)) {
        return;
    }
    saveThrough("map", "terrain-colours.png", kPngTypes, [this](const std::string& path) {
        // The textures are loaded inside the callback, so an ExportError from loading also ends as
        // an alert.
        WriteColourMap(path, {terrain_.heightMap, terrain_.heightMapSize}, terrain_.recipe().mesh,
                       LoadColourMapTextures(path));
        // The colour map has no choices of its own, so the recipe gets default export settings.
        writeRecipeBeside(path, ExportKind::heightMap, {}, terrain_.heightMapSize);
    });
}
