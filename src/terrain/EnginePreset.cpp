/*
 * Holds the table of engine presets and answers questions about it: lookup by name, the sides
 * allowed, and the numbers that place a map in its engine. The table is built on first use and
 * then never changes, so the spans and pointers handed out stay valid while the program runs.
 */
#include "terrain/EnginePreset.h"

#include "terrain/WorldLimits.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

// Unreal reads a 16-bit value v as (v - 32768) / 128 * zScale centimetres above the actor.
constexpr float kUnrealValuesPerScale = 128.0f;
constexpr float kUnrealMiddle = 32768.0f;
constexpr float kLargestValue = 65535.0f;
constexpr float kCentimetresPerMetre = 100.0f;

std::vector<uint16_t> PowersOfTwoPlusOne(uint16_t smallest, uint16_t largest) {
    std::vector<uint16_t> sides;
    // The 32-bit counter can double past 65535 without wrapping, so the loop ends for any 16-bit
    // limit. From 33 to 4097 it yields eight sides, in ascending order.
    for (uint32_t side = 2; side + 1 <= largest; side *= 2) {
        if (side + 1 >= smallest) {
            sides.push_back(static_cast<uint16_t>(side + 1));
        }
    }
    return sides;
}

const std::vector<EnginePreset>& Presets() {
    static const std::vector<EnginePreset> presets = {
        {EngineKind::Unity, "Unity", "Unity", ".r16", PowersOfTwoPlusOne(33, 4097)},
        {EngineKind::Unreal, "Unreal", "Unreal Engine", ".png", {127, 253, 505, 1009, 2017, 4033, 8129}},
        {EngineKind::Godot, "Godot", "Godot", ".exr", PowersOfTwoPlusOne(33, 8193)},
    };
    return presets;
}

bool SameName(std::string_view a, std::string_view b) {
    // With both ends given, names of different lengths are unequal. The characters are taken as
    // unsigned because std::tolower is undefined for negative values other than EOF.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

} // namespace

std::span<const EnginePreset> EnginePresets() {
    return Presets();
}

const EnginePreset* EnginePresetNamed(std::string_view name) {
    for (const EnginePreset& preset : Presets()) {
        if (SameName(preset.name, name)) {
            return &preset;
        }
    }
    return nullptr;
}

std::string EnginePresetNames() {
    std::string names;
    for (const EnginePreset& preset : Presets()) {
        names += (names.empty() ? "" : ", ") + std::string(preset.name);
    }
    return names;
}

uint16_t PresetSideFor(const EnginePreset& preset, uint16_t mapSide) {
    // For Unity, a map of 1024 gets 1025; one of 769 is 256 from both 513 and 1025 and gets 1025,
    // since the larger side sorts first on a tie. The list of sides must not be empty.
    return *std::min_element(preset.sides.begin(), preset.sides.end(), [mapSide](uint16_t a, uint16_t b) {
        const int da = std::abs(a - mapSide);
        const int db = std::abs(b - mapSide);
        return da < db || (da == db && a > b);
    });
}

bool PresetAllowsSide(const EnginePreset& preset, uint16_t side) {
    return std::find(preset.sides.begin(), preset.sides.end(), side) != preset.sides.end();
}

nlohmann::json PresetPlacement(const EnginePreset& preset, uint16_t side, float lowest, float highest) {
    const float range = highest - lowest;
    // The samples span the ground from edge to edge, so there is one gap fewer than samples: 1025
    // samples are 0.5 apart. side must be at least 2.
    const float spacing = kGroundExtent / static_cast<float>(side - 1);
    nlohmann::json facts = {{"engine", preset.title},
                            {"format", preset.extension.substr(1)},
                            {"side", side},
                            {"byteOrder", "little-endian"},
                            {"sampleSpacing", spacing},
                            {"terrainWidth", kGroundExtent},
                            {"lowestHeight", lowest},
                            {"highestHeight", highest}};
    switch (preset.kind) {
    case EngineKind::Unity:
        // Raw 0 ... 65535 spans the terrain's height; the terrain object stands at the lowest point.
        facts["terrainHeight"] = range;
        facts["positionY"] = lowest;
        break;
    case EngineKind::Unreal: {
        // Value 0 is the lowest sample, 65535 the highest.
        const float zScale = range * kCentimetresPerMetre * kUnrealValuesPerScale / kLargestValue;
        facts["zScale"] = zScale;
        facts["xyScale"] = spacing * kCentimetresPerMetre;
        // Value 0 lies 32768 / 128 = 256 Z scales below the actor, so the actor is raised by that
        // much above the lowest height. A range of 64 gives a zScale of about 12.5 and raises it
        // about 3200 cm, half the range.
        facts["locationZ"] = lowest * kCentimetresPerMetre + kUnrealMiddle / kUnrealValuesPerScale * zScale;
        break;
    }
    case EngineKind::Godot:
        // The file already holds world heights, so the engine has nothing to scale or shift.
        facts["heightScale"] = 1.0f;
        facts["heightOffset"] = 0.0f;
        break;
    }
    return facts;
}
