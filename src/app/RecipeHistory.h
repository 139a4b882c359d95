#pragma once
// The undo history of the viewer's settings: each step holds the recipe the panel showed (settings)
// and the recipe of the map on screen then (shown: its erosion as shown, its seed as used), named
// after what changed ("steps 2 -> 3"). At most kMaxSteps steps; the oldest go first. Recording after
// an undo drops the steps a redo would have reached, as every editor does.
#include "terrain/TerrainRecipe.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct HistoryStep {
    TerrainRecipe settings;
    TerrainRecipe shown;
    std::string name;
};

class RecipeHistory {
  public:
    static constexpr size_t kMaxSteps = 200;

    // A new step after the current one, unless the state is the current step's; true when recorded.
    bool record(const TerrainRecipe& settings, const TerrainRecipe& shown);
    // Whether settings and shown are the current step's.
    bool isCurrent(const TerrainRecipe& settings, const TerrainRecipe& shown) const;

    // The step gone to; nothing at either end.
    std::optional<HistoryStep> undo();
    std::optional<HistoryStep> redo();
    std::optional<HistoryStep> jumpTo(size_t index);

    const std::vector<HistoryStep>& steps() const { return steps_; }
    // Index of the current step; only meaningful while there are steps.
    size_t current() const { return current_; }

  private:
    std::vector<HistoryStep> steps_;
    size_t current_ = 0;
};

// What changed from before to after, for the History list: "steps 2 -> 3", "water level 0.10 -> 0.25",
// at most two changes named and the count of the rest.
std::string StepName(const HistoryStep& before, const TerrainRecipe& settings, const TerrainRecipe& shown);
