#pragma once
// Every setting that makes a terrain, in one record: the picture, the subdivision, the seed, the
// erosion, and the mesh settings with which the viewer raises it and the exports write it. The viewer's
// panel edits one, undo steps back through earlier ones, and a recipe file beside every export holds
// the one that rebuilds it. A new setting becomes a member here and a key in RecipeFile.cpp.
#include "terrain/ErosionSettings.h"
#include "terrain/MeshSettings.h"
#include "terrain/NormalMapExport.h"
#include "terrain/Roughness.h"
#include "terrain/SimplifyTarget.h"
#include "terrain/SplatRules.h"
#include "terrain/TerrainSeed.h"

#include <cstdint>
#include <optional>
#include <string>

// The source picture: a built-in picture by its title, or a file with the SHA-256 of its bytes, so
// that a file changed since is refused instead of silently making another terrain.
struct RecipePicture {
    std::string builtIn; // "Mountains", ...; empty for a file
    std::string path;
    std::string sha256; // 64 lower-case hex digits
    bool operator==(const RecipePicture&) const = default;
};

// How exports are written beyond the mesh settings.
struct ExportSettings {
    uint16_t side = 0;  // a height map's side; 0: the map's own
    std::string preset; // a game engine's name (EnginePreset.h); empty: none
    SimplifyTarget mesh;
    NormalMapFormat normalMap;
    SplatRules splat; // the splat map's layers
    bool operator==(const ExportSettings&) const = default;
};

struct TerrainRecipe {
    RecipePicture picture;
    uint8_t subdivisionSteps = 0;
    // Steps on to maps of 8192 a side ("Large maps", --large-maps); off, the map stays within 1024.
    bool largeMaps = false;
    // The seed of the build the recipe describes, and whether later builds keep it.
    TerrainSeed seed;
    Roughness roughness; // h, f and noise per level
    ErosionSettings erosion;
    // The water level an eroded map drained to, where the water shown has moved since the run (the
    // drainage's sea); none: the water shown, mesh.waterHeight.
    std::optional<float> erosionSea;
    MeshSettings mesh; // height scale, water level, filtering: the view and the mesh exports
    ExportSettings exports;
    bool operator==(const TerrainRecipe&) const = default;
};
