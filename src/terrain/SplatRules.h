#pragma once
// The rules that spread the terrain's four material layers. Grass lies wherever no other layer does;
// rock, snow and sediment each have a range of height (the height map's value, as the viewer's
// terrain texturing reads it), of slope (degrees from level, of the mesh's normal), of flow and of
// deposition (the erosion's masks over their own largest value, 0 to 1; 0 without erosion), and a
// softness: the width of the blend at each end of a range, as a fraction of that quantity's scale
// (1 for height, flow and deposition, 90 degrees for slope). A range reaching its quantity's end
// has no blend there. Snow lies over rock, rock over sediment, sediment over grass.
#include "terrain/WorldLimits.h"

#include <array>
#include <string_view>

struct LayerRange {
    float min;
    float max;
};

struct LayerRule {
    LayerRange height{0.0f, 1.0f};
    LayerRange slope{0.0f, 90.0f};
    LayerRange flow{0.0f, 1.0f};
    LayerRange deposition{0.0f, 1.0f};
    float softness = 0.05f;
};

enum class SplatLayer { Grass, Rock, Snow, Sediment };
inline constexpr std::array<std::string_view, 4> kSplatLayerNames = {"grass", "rock", "snow", "sediment"};

// The ranges the controls and the command line take.
inline constexpr LayerRange kHeightScale{0.0f, 1.0f};
inline constexpr LayerRange kSlopeScale{0.0f, 90.0f};
inline constexpr ControlRange kSoftnessRange{0.0f, 0.5f, 0.05f};

struct SplatRules {
    // Rock on steep slopes, snow high up, sediment where the erosion deposits.
    LayerRule rock{.slope = {45.0f, 90.0f}, .softness = 0.1f};
    LayerRule snow{.height = {0.72f, 1.0f}, .slope = {0.0f, 50.0f}};
    LayerRule sediment{.deposition = {0.05f, 1.0f}};
};
