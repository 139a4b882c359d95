/*
 * Keeps a line of terrain states with a cursor, current_, for undo, redo and jumps, and names each
 * state by what changed from the one before. A step holds two recipes, the settings and the one
 * shown, and both count when states are compared. record adds a step after the cursor, while undo,
 * redo and jumpTo only move the cursor and hand back a copy for the caller to put into effect.
 */
#include "app/RecipeHistory.h"

#include "engine/StringFormat.h"

#include <filesystem>
#include <functional>
#include <utility>

namespace {

std::string OnOff(bool value) {
    return value ? "on" : "off";
}

std::string Decimals(float value, int decimals) {
    return FormatString("%.*f", decimals, static_cast<double>(value));
}

// A built-in picture goes by its own name, another by its file name without the folder, so files
// of the same name in two folders read alike here.
std::string PictureName(const RecipePicture& picture) {
    return picture.builtIn.empty() ? std::filesystem::path(picture.path).filename().string()
                                   : picture.builtIn;
}

// The step count matters only when erosion is enabled; otherwise any count reads as "none".
std::string ShownErosion(const ErosionSettings& erosion) {
    return erosion.enabled() ? std::to_string(erosion.steps) + " steps" : "none";
}

// Each setting the panel changes, by the name the History list gives it, as text.
using Describe = std::function<std::string(const TerrainRecipe&)>;
// StepName compares these texts rather than the values, so a change smaller than the decimals
// shown is not listed: h going from 0.501 to 0.504 reads "0.50" both times. The order matters too,
// since the first two changes found are the ones spelled out. A setting added to the recipe needs
// a line here to appear in step names.
const std::vector<std::pair<const char*, Describe>>& Settings() {
    // Static, so the table is built on the first call and the returned reference stays valid.
    static const std::vector<std::pair<const char*, Describe>> settings = {
        {"picture", [](const TerrainRecipe& r) { return PictureName(r.picture); }},
        {"steps", [](const TerrainRecipe& r) { return std::to_string(r.subdivisionSteps); }},
        {"large maps", [](const TerrainRecipe& r) { return OnOff(r.largeMaps); }},
        {"seed", [](const TerrainRecipe& r) { return std::to_string(r.seed.current()); }},
        {"keep seed", [](const TerrainRecipe& r) { return OnOff(r.seed.kept()); }},
        {"roughness h", [](const TerrainRecipe& r) { return Decimals(r.roughness.h, 2); }},
        {"amplitude f", [](const TerrainRecipe& r) { return Decimals(r.roughness.f, 2); }},
        {"noise per level", [](const TerrainRecipe& r) { return OnOff(r.roughness.noisePerLevel); }},
        {"hydraulic", [](const TerrainRecipe& r) { return OnOff(r.erosion.hydraulic); }},
        {"thermal", [](const TerrainRecipe& r) { return OnOff(r.erosion.thermal); }},
        {"drainage", [](const TerrainRecipe& r) { return OnOff(r.erosion.drainage); }},
        {"erosion steps", [](const TerrainRecipe& r) { return std::to_string(r.erosion.steps); }},
        {"rain", [](const TerrainRecipe& r) { return Decimals(r.erosion.rain, 4); }},
        {"strength", [](const TerrainRecipe& r) { return Decimals(r.erosion.strength, 2); }},
        {"talus", [](const TerrainRecipe& r) { return Decimals(r.erosion.talusDegrees, 1); }},
        {"uplift", [](const TerrainRecipe& r) { return Decimals(r.erosion.uplift, 5); }},
        {"area exponent", [](const TerrainRecipe& r) { return Decimals(r.erosion.areaExponent, 2); }},
        {"open edges", [](const TerrainRecipe& r) { return OnOff(r.erosion.openEdges); }},
        {"water level", [](const TerrainRecipe& r) { return Decimals(r.mesh.waterHeight, 2); }},
        {"height scale", [](const TerrainRecipe& r) { return Decimals(r.mesh.heightScale, 2); }},
        {"filtering", [](const TerrainRecipe& r) { return OnOff(r.mesh.filterBilinearily); }},
        {"export side", [](const TerrainRecipe& r) { return std::to_string(r.exports.side); }},
        {"preset", [](const TerrainRecipe& r) { return r.exports.preset; }},
    };
    return settings;
}

} // namespace

std::string StepName(const HistoryStep& before, const TerrainRecipe& settings, const TerrainRecipe& shown) {
    std::vector<std::string> changes;
    for (const auto& [label, describe] : Settings()) {
        const std::string was = describe(before.settings), is = describe(settings);
        if (was != is) {
            changes.push_back(std::string(label) + " " + was + " -> " + is);
        }
    }
    // The erosion in the shown recipe is compared apart from the settings, so it can add a change
    // even when every setting reads the same. Coming last, it is spelled out only if at most one
    // setting changed.
    const std::string erodedBefore = ShownErosion(before.shown.erosion), eroded = ShownErosion(shown.erosion);
    if (erodedBefore != eroded) {
        changes.push_back("eroded " + erodedBefore + " -> " + eroded);
    }
    if (changes.empty()) {
        return "the map anew"; // the same settings, another seed or erosion of the same length
    }
    // Steps 4 to 5, seed 1 to 2 and rain 0.0100 to 0.0200 give "steps 4 -> 5, seed 1 -> 2 and 1
    // more".
    std::string name = changes[0];
    if (changes.size() > 1) {
        name += ", " + changes[1];
    }
    if (changes.size() > 2) {
        name += FormatString(" and %zu more", changes.size() - 2);
    }
    return name;
}

bool RecipeHistory::isCurrent(const TerrainRecipe& settings, const TerrainRecipe& shown) const {
    // The empty test must come first, as steps_[current_] does not exist in an empty history.
    return !steps_.empty() && steps_[current_].settings == settings && steps_[current_].shown == shown;
}

bool RecipeHistory::record(const TerrainRecipe& settings, const TerrainRecipe& shown) {
    // Recording the current state again changes nothing. A caller that records the state it has
    // just put back after an undo therefore keeps the later steps for redo.
    if (isCurrent(settings, shown)) {
        return false;
    }
    if (steps_.empty()) {
        steps_.push_back({settings, shown, "start"});
        current_ = 0;
        return true;
    }
    // Named against the current step, which is not the newest one after an undo.
    HistoryStep step{settings, shown, StepName(steps_[current_], settings, shown)};
    // Drops the steps that were undone: with five steps and current_ at 2, indices 3 and 4 go and
    // the new step takes index 3.
    steps_.resize(current_ + 1);
    steps_.push_back(std::move(step));
    if (steps_.size() > kMaxSteps) {
        // The oldest step goes and the others move down by one, so current_ is set only
        // afterwards. The step now first keeps the name it was given against the one removed.
        steps_.erase(steps_.begin());
    }
    current_ = steps_.size() - 1;
    return true;
}

std::optional<HistoryStep> RecipeHistory::undo() {
    // At index 0 there is nothing earlier; an index one lower would wrap around, as size_t has no
    // negative values.
    return current_ == 0 ? std::nullopt : jumpTo(current_ - 1);
}

std::optional<HistoryStep> RecipeHistory::redo() {
    // At the newest step this index equals the number of steps, which jumpTo refuses.
    return jumpTo(current_ + 1);
}

std::optional<HistoryStep> RecipeHistory::jumpTo(size_t index) {
    if (index >= steps_.size()) {
        return std::nullopt;
    }
    // Later steps stay in the list, so redo can reach them until record adds a different state.
    current_ = index;
    return steps_[index];
}
