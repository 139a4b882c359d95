#pragma once
// The maps of recent undo steps, so that stepping back to one still here is an upload, not a
// rebuild. Each is kept under the recipe of the map (its picture, steps, noise, seed as used and the
// erosion shown; the mesh settings change no sample). The maps together take at most byteLimit
// bytes: the least recently used go first, and a map larger than the whole bound is not kept.
#include "app/ErosionStatus.h"
#include "terrain/TerrainRecipe.h"

#include <cstdint>
#include <list>
#include <optional>
#include <vector>

// A map as it was on screen: its samples, the subdivision it was eroded from, its masks.
struct CachedTerrain {
    uint16_t size = 0;
    std::vector<float> heights;
    std::vector<float> subdivided; // empty: the heights themselves (not eroded)
    std::vector<float> flow, deposition, channels, wear;
    std::optional<AppliedErosion> erosion;
    uint64_t bytes() const;
};

class HeightMapCache {
  public:
    // 256 MiB: 64 maps of 1024 a side, or 16 eroded ones with their subdivision and masks.
    static constexpr uint64_t kDefaultByteLimit = uint64_t{256} << 20;

    explicit HeightMapCache(uint64_t byteLimit = kDefaultByteLimit) : byteLimit_(byteLimit) {}

    // Keeps terrain as the map of shown (replacing one kept for it), the oldest going while over the bound.
    void store(const TerrainRecipe& shown, CachedTerrain terrain);
    // The map kept for shown, which becomes the most recently used; nothing when it is not kept.
    const CachedTerrain* find(const TerrainRecipe& shown);
    bool holds(const TerrainRecipe& shown) const;
    uint64_t bytes() const { return bytes_; }
    uint64_t byteLimit() const { return byteLimit_; }
    size_t size() const { return entries_.size(); }

    // The part of a recipe that makes the map's samples.
    static TerrainRecipe mapKey(const TerrainRecipe& shown);

  private:
    struct Entry {
        TerrainRecipe key;
        CachedTerrain terrain;
    };
    std::list<Entry>::iterator findKey(const TerrainRecipe& key);

    uint64_t byteLimit_;
    uint64_t bytes_ = 0;
    std::list<Entry> entries_; // most recently used first
};
