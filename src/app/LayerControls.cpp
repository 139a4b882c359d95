/*
 * Draws the overlay choice, a reset button and one tree node per ruled layer, all editing the
 * caller's rules and overlay in place. The work goes down in three steps, from the section to a
 * layer's rule to a single range, and no values are kept here between frames.
 */
#include "app/LayerControls.h"

#include <imgui.h>

#include <array>
#include <string>

namespace {

// The position in this list is cast to and from MapOverlay, so the order must follow that enum's
// values.
constexpr std::array<const char*, 4> kOverlayChoices = {"Overlay: off", "Overlay: splat layers",
                                                        "Overlay: normal map", "Overlay: colour map"};
// Indexed alongside kRuledLayers: the same order, and a title for each layer there.
constexpr std::array<const char*, 3> kLayerTitles = {"Rock", "Snow", "Sediment"};

void DrawRange(const std::string& layer, LayerQuantity quantity, LayerRange& range) {
    const LayerRange& scale = ScaleOf(quantity);
    const bool degrees = quantity == LayerQuantity::Slope;
    // ImGui hides what follows "##" but counts it in the widget's id, which tells the layers'
    // fields apart.
    const std::string label = std::string(NameOf(quantity)) + "##" + layer;
    // AlwaysClamp holds typed values to the scale too, not just dragged ones.
    ImGui::DragFloatRange2(label.c_str(), &range.min, &range.max, degrees ? 0.5f : 0.005f, scale.min,
                           scale.max, degrees ? "%.1f deg" : "%.3f", nullptr, ImGuiSliderFlags_AlwaysClamp);
}

void DrawRule(const char* title, LayerRule& rule) {
    // TreePop may only follow a TreeNode that returned true, so a closed node leaves before
    // anything is pushed.
    if (!ImGui::TreeNode(title)) {
        return;
    }
    ImGui::PushItemWidth(ImGui::GetContentRegionAvail().x * 0.7f);
    for (LayerQuantity quantity : kLayerQuantities) {
        DrawRange(title, quantity, RangeOf(rule, quantity));
    }
    const std::string softness = std::string("softness##") + title;
    ImGui::SliderFloat(softness.c_str(), &rule.softness, kSoftnessRange.min, kSoftnessRange.max, "%.2f",
                       ImGuiSliderFlags_AlwaysClamp);
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("Width of the blend at each end of a range, as a part of its scale");
    }
    ImGui::PopItemWidth();
    ImGui::TreePop();
}

} // namespace

void DrawLayerControls(SplatRules& rules, MapOverlay& overlay) {
    ImGui::Spacing();
    ImGui::TextDisabled("Layers");
    ImGui::Separator();
    int choice = static_cast<int>(overlay);
    // The button comes after the combo on the same line, so its width is worked out first: with
    // 300 available, a button of 100 and a spacing of 8, the combo gets 192.
    const float buttonWidth =
        ImGui::CalcTextSize("Default rules").x + 2.0f * ImGui::GetStyle().FramePadding.x;
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - buttonWidth - ImGui::GetStyle().ItemSpacing.x);
    if (ImGui::Combo("##layer overlay", &choice, kOverlayChoices.data(),
                     static_cast<int>(kOverlayChoices.size()))) {
        overlay = static_cast<MapOverlay>(choice);
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip(
            "A map of the terrain in the corner overlay, as the Export section writes it.\nGrass lies where "
            "rock, snow and sediment do not.");
    }
    ImGui::SameLine();
    // The comparison is made once, before the button can reset the rules; EndDisabled is called
    // either way, keeping the pair balanced.
    ImGui::BeginDisabled(rules == SplatRules{});
    if (ImGui::Button("Default rules")) {
        rules = SplatRules{};
    }
    ImGui::EndDisabled();
    for (size_t i = 0; i < kRuledLayers.size(); ++i) {
        DrawRule(kLayerTitles[i], RuleOf(rules, kRuledLayers[i]));
    }
}
