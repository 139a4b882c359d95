#pragma once
// What the file beside an export ("terrain.png" gets "terrain.json") says about the terrain: the
// recipe that rebuilds it (section "recipe", which --recipe and "Open recipe..." read), and the
// map as written (section "map"): its side, lowest and highest height in map units, world units
// per sample, the byte order of its samples and the program's version.
#include "terrain/HeightMapExport.h"
#include "terrain/TerrainRecipe.h"

#include <cstdint>
#include <string>

struct ExportedMap {
    uint16_t side = 0;
    HeightRange heights;
    std::string byteOrder;
    std::string programVersion;
};

// Written through AtomicFile after the export itself; a failure throws ExportError naming the file.
void WriteRecipeSidecar(const std::string& exportPath, const TerrainRecipe& recipe, const ExportedMap& map);
