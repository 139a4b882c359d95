/*
 * Connects the file panels, the recipe reader and writer, the terrain and the recent list. Opening
 * runs in a fixed order: read, adjust, apply, then remember as recent. Saving first makes sure
 * that the shown terrain can be saved, then asks for a path. A path joins the recent list only
 * after its step succeeded.
 */
#include "app/RecipeActions.h"

#include "app/FractalTerrain.h"
#include "app/LastFolders.h"
#include "app/SourcePictureChooser.h"
#include "engine/Platform.h"
#include "terrain/ExportError.h"
#include "terrain/RecipeFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <vector>

namespace {
const std::vector<std::string> kRecipeTypes = {"json"};
// Opening and saving share this key, so each panel starts from the folder last used by either.
constexpr const char* kFolderKind = "recipe";

void Alert(const std::string& message) {
    CurrentPlatform().runAlert("Fractal Terrain", message, "OK");
}
} // namespace

bool RecipeActions::isRecipeFile(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    // Case is ignored, so "Hills.JSON" counts. The lambda takes an unsigned char because tolower
    // is undefined for negative values.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".json";
}

void RecipeActions::chooseRecipe() {
    LastFolders& folders = LastFolders::shared();
    if (std::optional<std::string> path =
            CurrentPlatform().runOpenPanel(folders.folderFor(kFolderKind), kRecipeTypes)) {
        // Remembered before the recipe is read, so the folder is kept even when the recipe turns
        // out bad.
        folders.remember(kFolderKind, *path);
        openRecipe(*path);
    }
}

bool RecipeActions::openRecipe(const std::string& path, const std::function<void(TerrainRecipe&)>& adjust) {
    RecipeRead read = ReadRecipeFile(path, SourcePictureChooser::builtInTitles());
    if (!read.recipe) {
        Alert(read.error);
        return false;
    }
    // The default adjust is empty, and calling an empty std::function would throw.
    if (adjust) {
        adjust(*read.recipe);
    }
    if (!terrain_.applyRecipe(*read.recipe, path)) {
        return false;
    }
    recent_.add(path);
    return true;
}

void RecipeActions::saveRecipe() {
    // Both refusals come before the save panel, so nobody picks a name for a save that cannot
    // happen.
    if (terrain_.erosion().running()) {
        Alert(kRecipeWhileErodingMessage);
        return;
    }
    if (terrain_.shownMapIsOpened()) {
        Alert(kOpenedMapHasNoRecipeMessage);
        return;
    }
    LastFolders& folders = LastFolders::shared();
    const std::optional<std::string> path =
        CurrentPlatform().runSavePanel(folders.folderFor(kFolderKind), "terrain.json", kRecipeTypes);
    if (!path) {
        return;
    }
    folders.remember(kFolderKind, *path);
    try {
        WriteRecipeFile(*path, terrain_.shownRecipe());
        // Skipped when WriteRecipeFile throws an ExportError, which leaves the recent list without
        // the failed path.
        recent_.add(*path);
    } catch (const ExportError& error) {
        Alert(error.what());
    }
}
