#include "app/ExportActions.h"

#include "app/FractalTerrain.h"
#include "engine/Platform.h"
#include "terrain/AtomicFileSet.h"
#include "terrain/ErosionMaskExport.h"
#include "terrain/ExportError.h"
#include "terrain/RgbPngExport.h"
#include "terrain/TerrainExport.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kScreenshotTypes = {"png"};

// A map still eroding is not the one the panel will describe once it is done.
bool RefusedWhileEroding(const FractalTerrain& terrain) {
    if (terrain.erosionRunning()) {
        CurrentPlatform().runAlert("Fractal Terrain", kExportWhileErodingMessage, "OK");
    }
    return terrain.erosionRunning();
}

// Asks where to save and writes there, every file of the export or none; a failure becomes the alert.
void SaveThrough(const std::string& name, const std::vector<std::string>& types,
                 const std::function<void(const std::string&)>& write) {
    const std::optional<std::string> path =
        CurrentPlatform().runSavePanel(CurrentPlatform().homeDirectory(), name, types);
    if (!path) {
        return;
    }
    try {
        AtomicFileSet files;
        write(*path);
        files.commit();
    } catch (const ExportError& error) {
        CurrentPlatform().runAlert("Fractal Terrain", error.what(), "OK");
    }
}

} // namespace

void ExportActions::exportHeightMap() const {
    if (RefusedWhileEroding(terrain_)) {
        return;
    }
    SaveThrough("terrain.png", ExportTypes(ExportKind::heightMap), [this](const std::string& path) {
        ExportHeightMap(path, {terrain_.heightMap, terrain_.heightMapSize});
        if (!terrain_.flowMask.empty()) {
            ExportErosionMasks(path, terrain_.flowMask, terrain_.depositionMask, terrain_.heightMapSize);
        }
    });
}

void ExportActions::exportMesh() const {
    if (RefusedWhileEroding(terrain_)) {
        return;
    }
    SaveThrough("terrain.glb", ExportTypes(ExportKind::mesh), [this](const std::string& path) {
        ExportMesh(path, {terrain_.heightMap, terrain_.heightMapSize}, terrain_.recipe.mesh);
    });
}

void ExportActions::saveScreenshot(const ViewScreenshot& shot) const {
    SaveThrough("screenshot.png", kScreenshotTypes,
                [&shot](const std::string& path) { WriteRgbPng(path, shot.width, shot.height, shot.rgb); });
}
