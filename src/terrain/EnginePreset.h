#pragma once
// Height maps as game engines import them. Each preset fixes the sides the engine takes, the file
// format and its byte order, and says what the engine needs to place the map at its true heights.
// World units are the viewer's: the terrain is 512 units across, a sample's height times the height
// scale is its height; an engine reads one unit as one metre.
//   Unity: 16-bit raw, little-endian ("Windows" byte order), sides 2^n + 1 from 33 to 4097; the
//     terrain's height is the map's height range, its position's y the lowest height.
//   Unreal Engine: 16-bit PNG, sides 127 to 8129 from its table of landscape sizes; the Z scale
//     (100: 1/128 cm per step) makes the 16-bit range the map's, location Z puts the lowest sample in place.
//   Godot: OpenEXR float holding world heights (import with scale 1 and offset 0), sides 2^n + 1
//     from 33 to 8193, as its heightmap terrain plugins take them.
#include "terrain/TerrainExport.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The terrain's width in world units, its samples corners on corners.
inline constexpr float kTerrainWidth = 512.0f;

enum class EngineKind { Unity, Unreal, Godot };

struct EnginePreset {
    EngineKind kind;
    std::string_view name;      // as the command line takes it
    std::string_view title;     // as the save panel shows it
    std::string_view extension; // of the format, with the dot
    std::vector<uint16_t> sides;
};

// Every preset, for the save panel's choice.
std::span<const EnginePreset> EnginePresets();
// Any letter case; nothing for an unknown name.
const EnginePreset* EnginePresetNamed(std::string_view name);
// "Unity, Unreal, Godot": for messages and --help.
std::string EnginePresetNames();
// The allowed side nearest to the map's own (the larger of two as near).
uint16_t PresetSideFor(const EnginePreset& preset, uint16_t mapSide);
bool PresetAllowsSide(const EnginePreset& preset, uint16_t side);

// What the engine needs to place a map of this preset at its true heights, for the sidecar. lowest
// and highest are world heights of the written map's samples; side its side.
nlohmann::json PresetPlacement(const EnginePreset& preset, uint16_t side, float lowest, float highest);
