#pragma once
// Undo and redo over the viewer's settings. After each frame the settings and the map on screen
// become a history step once they have changed and settled: no control held (a slider drag is one
// step), no erosion running, a map made from a recipe (an opened height map is none). Going to a step
// puts its settings into the panel and its map on screen: from the cache of recent maps (an upload),
// else made anew from the recipe the step recorded, bit for bit the map it showed.
#include "app/HeightMapCache.h"
#include "app/RecipeHistory.h"

#include <cstddef>
#include <cstdint>
#include <optional>

class FractalTerrain;

class TerrainUndo {
  public:
    explicit TerrainUndo(FractalTerrain& terrain, uint64_t cacheBytes = HeightMapCache::kDefaultByteLimit)
        : terrain_(terrain), cache_(cacheBytes) {}

    // controlHeld: a control of the panel is being dragged or typed into. True when a step was recorded.
    bool noteState(bool controlHeld);
    // Back one step; with a change not yet recorded (an erosion still running), back to the last step.
    void undo();
    void redo();
    void jumpTo(size_t index);

    const RecipeHistory& history() const { return history_; }
    const HeightMapCache& cache() const { return cache_; }
    // Whether the last step gone to came from the cache (an upload) rather than a rebuild.
    bool lastFromCache() const { return lastFromCache_; }

  private:
    void go(size_t from, std::optional<HistoryStep> step);

    FractalTerrain& terrain_;
    RecipeHistory history_;
    HeightMapCache cache_;
    // A step is being made anew (its erosion runs): the terrain is on its way to the current step.
    bool restoring_ = false;
    bool lastFromCache_ = false;
};
