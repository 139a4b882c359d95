/*
 * Draws the side and engine choices and, below them, what a save would write. The controls change
 * the caller's choices in place, and the output settings are derived from them afterwards, so the
 * last line already reflects an edit made in the same frame.
 */
#include "app/HeightMapSaveControls.h"

#include "engine/StringFormat.h"
#include "terrain/EnginePreset.h"
#include "terrain/HeightMapOutput.h"
#include "terrain/HeightMapResampling.h"

#include <imgui.h>

#include <algorithm>
#include <string>

namespace {

constexpr float kSideFieldWidth = 110.0f;

void DrawSideField(ExportSettings& choices) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Side");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(kSideFieldWidth);
    // ImGui edits an int, so the value is clamped before it is narrowed: 70000 becomes the largest
    // side and does not wrap round to 4464.
    int side = choices.side;
    if (ImGui::InputInt("##exportSide", &side, 0, 0, ImGuiInputTextFlags_AutoSelectAll)) {
        // Zero and negative input both mean the map's own side; other values below the smallest
        // side are raised to it.
        choices.side =
            side <= 0 ? 0
                      : static_cast<uint16_t>(std::clamp<int>(side, kSmallestExportSide, kLargestExportSide));
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", FormatString("The height map's side, %d to %d (resampled); 0: the map's own",
                                             kSmallestExportSide, kLargestExportSide)
                                    .c_str());
    }
}

// One choice each, all in sight: the engine decides the format the panel offers.
void DrawEngineChoice(ExportSettings& choices) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Engine");
    // Looked up before the buttons are drawn, so a click shows as the selected button from the
    // next frame.
    const EnginePreset* preset = EnginePresetNamed(choices.preset);
    ImGui::SameLine();
    if (ImGui::RadioButton("No engine", preset == nullptr)) {
        choices.preset.clear();
    }
    // The selected preset is recognised by address, so the loop must bind by reference and the
    // lookup must return an element of this same sequence.
    for (const EnginePreset& choice : EnginePresets()) {
        ImGui::SameLine();
        if (ImGui::RadioButton(std::string(choice.title).c_str(), &choice == preset)) {
            choices.preset = choice.name;
        }
    }
}

} // namespace

void DrawHeightMapSaveControls(ExportSettings& choices, uint16_t mapSide, float heightScale) {
    DrawSideField(choices);
    ImGui::SameLine(0.0f, 2.0f * ImGui::GetStyle().ItemSpacing.x);
    DrawEngineChoice(choices);
    const HeightMapOutputSettings settings = HeightMapOutputFor(choices, heightScale);
    if (const std::string problem = HeightMapSideProblem(settings); !problem.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.45f, 0.4f, 1.0f));
        ImGui::TextWrapped("Can't save: %s.", problem.c_str());
        ImGui::PopStyleColor();
    } else {
        const uint16_t side = HeightMapOutputSide(settings, mapSide);
        // The wording goes by the resulting side, not by the field being 0: an output of 1024 for
        // a map of 1024 reads as the map's own side.
        ImGui::TextDisabled("Writes %d x %d samples%s", static_cast<int>(side), static_cast<int>(side),
                            side == mapSide ? " (the map's own side)" : " (resampled)");
    }
}
