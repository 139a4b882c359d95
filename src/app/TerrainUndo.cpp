#include "app/TerrainUndo.h"

#include "app/FractalTerrain.h"

bool TerrainUndo::noteState(bool controlHeld) {
    // A large map on its way may not be the one the recipe now makes: it is noted once it is drawn.
    if (controlHeld || terrain_.erosion().running() || terrain_.preparingMap() ||
        terrain_.shownMapIsOpened() || terrain_.heightMapSize == 0) {
        return false;
    }
    restoring_ = false;
    const TerrainRecipe shown = terrain_.shownRecipe();
    if (!history_.record(terrain_.recipe(), shown)) {
        return false;
    }
    if (cache_.find(shown) == nullptr) {
        cache_.store(shown, terrain_.shownTerrain());
    }
    return true;
}

void TerrainUndo::undo() {
    const size_t from = history_.current();
    const bool atCurrent = restoring_ || history_.isCurrent(terrain_.recipe(), terrain_.shownRecipe());
    go(from, atCurrent ? history_.undo() : history_.jumpTo(from));
}

void TerrainUndo::redo() {
    go(history_.current(), history_.redo());
}

void TerrainUndo::jumpTo(size_t index) {
    go(history_.current(), history_.jumpTo(index));
}

void TerrainUndo::go(size_t from, std::optional<HistoryStep> step) {
    if (!step) {
        return;
    }
    const CachedTerrain* cached = cache_.find(step->shown);
    if (!terrain_.restoreStep(step->settings, step->shown, cached)) {
        history_.jumpTo(from); // the terrain stayed where it was
        return;
    }
    lastFromCache_ = cached != nullptr;
    restoring_ = !lastFromCache_ && terrain_.erosion().running();
}
