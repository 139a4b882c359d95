/*
 * Turns a tile's column and row into the samples it covers and the files it uses, from the
 * recipe's numbers alone and without touching the disk. Jobs running apart therefore agree on
 * every span and path. Spans are half-open and paths are built on tileName.
 */
#include "terrain/WorldLayout.h"

#include <algorithm>
#include <filesystem>

WorldLayout::WorldLayout(const WorldRecipe& recipe, std::string outputFolder)
    : recipe_(recipe), folder_(std::move(outputFolder)) {}

// Row-major and the inverse of index(): with 4 tiles a side, index 6 is column 2, row 1.
TilePosition WorldLayout::position(uint32_t index) const {
    return {index % recipe_.tilesPerSide, index / recipe_.tilesPerSide};
}

std::string WorldLayout::tileName(TilePosition tile) const {
    if (recipe_.naming == TileNaming::rowColumn)
        return recipe_.name + "_" + std::to_string(tile.y) + "_" + std::to_string(tile.x);
    return recipe_.name + "_x" + std::to_string(tile.x) + "_y" + std::to_string(tile.y);
}

SampleRegion WorldLayout::tileRegion(TilePosition tile) const {
    const uint32_t t = recipe_.tileSide;
    // The extra 1 takes in the edge shared with the next tile: with t = 256, tile 1 spans [256,
    // 513) and tile 2 starts at 512.
    return {{tile.y * t, tile.y * t + t + 1}, {tile.x * t, tile.x * t + t + 1}};
}

SampleSpan WorldLayout::erodedSpan(uint32_t tile) const {
    const int64_t world = recipe_.worldSide();
    const int64_t side =
        std::min<int64_t>(world, int64_t{recipe_.tileSide} + 1 + 2 * int64_t{recipe_.margin});
    // Signed, since tile 0 would start at -margin. With 4 tiles of 256 and margin 32 the side is
    // 321 of 1025: tile 0 starts at 0, tile 1 at 224, and tile 3 is moved from 736 to 704.
    const int64_t begin =
        std::clamp<int64_t>(int64_t{tile} * recipe_.tileSide - recipe_.margin, 0, world - side);
    return {static_cast<uint32_t>(begin), static_cast<uint32_t>(begin + side)};
}

SampleRegion WorldLayout::erodedRegion(TilePosition tile) const {
    return {erodedSpan(tile.y), erodedSpan(tile.x)};
}

std::string WorldLayout::workFolder() const {
    return (std::filesystem::path(folder_) / (recipe_.name + ".work")).string();
}

std::string WorldLayout::erodedPath(TilePosition tile) const {
    return workFolder() + "/" + tileName(tile) + ".eroded";
}

std::string WorldLayout::samplesPath(TilePosition tile) const {
    return workFolder() + "/" + tileName(tile) + ".samples";
}

std::string WorldLayout::exportRecordPath(TilePosition tile) const {
    return workFolder() + "/" + tileName(tile) + ".exported.json";
}

std::string WorldLayout::outputPath(TilePosition tile, TileFormat format) const {
    return (std::filesystem::path(folder_) / (tileName(tile) + "." + TileFormatExtension(format))).string();
}

std::string WorldLayout::manifestPath() const {
    return (std::filesystem::path(folder_) / (recipe_.name + "_manifest.json")).string();
}
