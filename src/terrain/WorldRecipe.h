#pragma once
// A world recipe: the JSON file that says everything a world of tiles is made from. A recipe is read
// whole and checked before anything is built; a bad one is refused with one message naming the file
// and the key ("hills.json: tileSide: ..."), and nothing of it is used.
//
//   {"name": "hills", "design": "design.png", "steps": 4, "seed": 7, "h": 1.0, "f": 0.5,
//    "noisePerLevel": false, "tilesPerSide": 4, "tileSide": 256, "formats": ["png", "r16", "tiff"],
//    "naming": "x_y", "erosion": {"hydraulic": true, "thermal": false, "steps": 60, "rain": 0.002,
//    "strength": 0.5, "talus": 35, "margin": 32}}
//
// The design picture (a path relative to the recipe's folder) is any accepted source picture; each of
// its samples becomes 2^steps x 2^steps world samples, so tilesPerSide x tileSide must equal its side
// times 2^steps. Only name, design, steps, tilesPerSide and tileSide are required.
#include "terrain/ErosionSettings.h"
#include "terrain/WorldSubdivision.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t kSmallestTileSide = 256;
inline constexpr uint32_t kLargestTileSide = 8192;

// How the tiles' files are named, as the engines' tiled imports expect them.
enum class TileNaming {
    xy,        // NAME_x0_y0 (column, then row from the top): Unreal Engine's tiled landscapes
    rowColumn, // NAME_0_0 (row from the top, then column)
};

enum class TileFormat { png, r16, tiff };

struct WorldRecipe {
    std::string recipePath;
    std::string name;
    std::string designPath; // resolved against the recipe's folder
    WorldDesign design;
    WorldNoise noise;
    ErosionSettings erosion;
    // The cells each tile erodes beyond its edges; see WorldTiles.h for how to choose it.
    uint32_t margin = 32;
    uint32_t tilesPerSide = 0;
    uint32_t tileSide = 0;
    std::vector<TileFormat> formats{TileFormat::png};
    TileNaming naming = TileNaming::xy;

    uint32_t worldSide() const { return tilesPerSide * tileSide + 1; }
    uint32_t tileCount() const { return tilesPerSide * tilesPerSide; }
};

// Throws WorldError for an unreadable or bad recipe or design picture.
WorldRecipe LoadWorldRecipe(const std::string& path);

const char* TileFormatExtension(TileFormat format);
