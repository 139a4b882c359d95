/*
 * Keeps maps in a list ordered by last use and within a byte budget. Storing and looking up both
 * reduce the recipe to its mapKey first, so recipes that differ only in what the key leaves out
 * share one entry. New and found entries go to the front and evictions come off the back, while
 * bytes_ stays the sum over the entries.
 */
#include "app/HeightMapCache.h"

#include "terrain/TerrainBuild.h"

#include <algorithm>

uint64_t CachedTerrain::bytes() const {
    uint64_t count = 0;
    for (const std::vector<float>* samples : {&heights, &subdivided, &flow, &deposition, &channels, &wear}) {
        count += samples->size();
    }
    return count * sizeof(float);
}

TerrainRecipe HeightMapCache::mapKey(const TerrainRecipe& shown) {
    TerrainRecipe key;
    key.picture = shown.picture;
    key.subdivisionSteps = shown.subdivisionSteps;
    key.seed.restore(shown.seed.current(), false);
    key.roughness = shown.roughness;
    if (shown.erosion.enabled()) {
        key.erosion = shown.erosion;
        key.erosionSea = ErosionForRecipe(shown).waterLevel; // the drainage's sea
    } else {
        // Clearing the three stages and leaving the rest at defaults gives recipes without erosion
        // the same erosion part, whatever their other erosion settings or sea.
        key.erosion.hydraulic = key.erosion.thermal = key.erosion.drainage = false;
    }
    return key;
}

std::list<HeightMapCache::Entry>::iterator HeightMapCache::findKey(const TerrainRecipe& key) {
    return std::find_if(entries_.begin(), entries_.end(),
                        [&key](const Entry& entry) { return entry.key == key; });
}

void HeightMapCache::store(const TerrainRecipe& shown, CachedTerrain terrain) {
    const TerrainRecipe key = mapKey(shown);
    // The replaced map goes first, so it is dropped even when the new one proves too large to
    // keep.
    if (auto old = findKey(key); old != entries_.end()) {
        bytes_ -= old->terrain.bytes();
        entries_.erase(old);
    }
    // Counted before the move below empties the vectors.
    const uint64_t bytes = terrain.bytes();
    if (bytes > byteLimit_) {
        return;
    }
    // This ends before back() could meet an empty list: with no entries bytes_ is 0, and bytes
    // alone fits.
    while (bytes_ + bytes > byteLimit_) {
        bytes_ -= entries_.back().terrain.bytes();
        entries_.pop_back();
    }
    entries_.push_front({key, std::move(terrain)});
    bytes_ += bytes;
}

const CachedTerrain* HeightMapCache::find(const TerrainRecipe& shown) {
    auto found = findKey(mapKey(shown));
    if (found == entries_.end()) {
        return nullptr;
    }
    // splice relinks the node without copying the map; the pointer returned holds until store
    // drops that entry.
    entries_.splice(entries_.begin(), entries_, found);
    return &entries_.front().terrain;
}

bool HeightMapCache::holds(const TerrainRecipe& shown) const {
    const TerrainRecipe key = mapKey(shown);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&key](const Entry& entry) { return entry.key == key; });
}
