/*
 * Stores the recipe and the facts of the written map as two sections of the file beside the
 * export, each through its own call.
 */
#include "terrain/RecipeSidecar.h"

#include "terrain/EnginePreset.h"
#include "terrain/ExportSidecar.h"
#include "terrain/RecipeFile.h"

void WriteRecipeSidecar(const std::string& exportPath, const TerrainRecipe& recipe, const ExportedMap& map) {
    WriteSidecarSection(exportPath, "recipe", RecipeJson(recipe));
    // Spacing counts gaps, not samples: a side of 5 divides the width by 4.
    WriteSidecarSection(exportPath, "map",
                        {{"side", map.side},
                         {"lowestHeight", map.heights.min},
                         {"highestHeight", map.heights.max},
                         {"worldUnitsPerSample", kTerrainWidth / static_cast<float>(map.side - 1)},
                         {"byteOrder", map.byteOrder},
                         {"programVersion", map.programVersion}});
}
