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
    bool operator==(const LayerRange&) const = default;
};

struct LayerRule {
    LayerRange height{0.0f, 1.0f};
    LayerRange slope{0.0f, 90.0f};
    LayerRange flow{0.0f, 1.0f};
    LayerRange deposition{0.0f, 1.0f};
    float softness = 0.05f;
    bool operator==(const LayerRule&) const = default;
};

enum class SplatLayer { Grass, Rock, Snow, Sediment };
inline constexpr std::array<std::string_view, 4> kSplatLayerNames = {"grass", "rock", "snow", "sediment"};
// The layers that have rules; grass takes what they leave.
inline constexpr std::array<SplatLayer, 3> kRuledLayers = {SplatLayer::Rock, SplatLayer::Snow,
                                                           SplatLayer::Sediment};

enum class LayerQuantity { Height, Slope, Flow, Deposition };
inline constexpr std::array<LayerQuantity, 4> kLayerQuantities = {
    LayerQuantity::Height, LayerQuantity::Slope, LayerQuantity::Flow, LayerQuantity::Deposition};
inline constexpr std::array<std::string_view, 4> kLayerQuantityNames = {"height", "slope", "flow",
                                                                        "deposition"};

// The ranges the controls, the recipe and the command line take.
inline constexpr LayerRange kHeightScale{0.0f, 1.0f};
inline constexpr LayerRange kSlopeScale{0.0f, 90.0f};
inline constexpr ControlRange kSoftnessRange{0.0f, 0.5f, 0.05f};

inline constexpr const LayerRange& ScaleOf(LayerQuantity quantity) {
    return quantity == LayerQuantity::Slope ? kSlopeScale : kHeightScale;
}

inline constexpr std::string_view NameOf(SplatLayer layer) {
    return kSplatLayerNames[static_cast<size_t>(layer)];
}

inline constexpr std::string_view NameOf(LayerQuantity quantity) {
    return kLayerQuantityNames[static_cast<size_t>(quantity)];
}

template <class Rule> auto& RangeOf(Rule& rule, LayerQuantity quantity) {
    switch (quantity) {
    case LayerQuantity::Slope:
        return rule.slope;
    case LayerQuantity::Flow:
        return rule.flow;
    case LayerQuantity::Deposition:
        return rule.deposition;
    case LayerQuantity::Height:
        break;
    }
    return rule.height;
}

struct SplatRules {
    // Rock on steep slopes, snow high up, sediment where the erosion deposits.
    LayerRule rock{.slope = {45.0f, 90.0f}, .softness = 0.1f};
    LayerRule snow{.height = {0.72f, 1.0f}, .slope = {0.0f, 50.0f}};
    LayerRule sediment{.deposition = {0.05f, 1.0f}};
    bool operator==(const SplatRules&) const = default;
};

// The rule of a ruled layer (kRuledLayers); grass's is none and gives rock's.
template <class Rules> auto& RuleOf(Rules& rules, SplatLayer layer) {
    switch (layer) {
    case SplatLayer::Snow:
        return rules.snow;
    case SplatLayer::Sediment:
        return rules.sediment;
    case SplatLayer::Grass:
    case SplatLayer::Rock:
        break;
    }
    return rules.rock;
}
