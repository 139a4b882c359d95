/*
 * Draws the export section and edits the caller's choices in place, while a pressed map button is
 * only reported back for the caller to carry out. The number fields work on local copies, which
 * are brought into range and stored only when the user edits them.
 */
#include "app/ExportControls.h"

#include <imgui.h>

#include <algorithm>

namespace {

// The next item's width, so that it and its label after it take width.
void WidthWithLabel(float width, const char* label) {
    // For a width of 200, a label of 40 and a spacing of 4, the field gets 156. The label is
    // measured as given, so pass it without its ## part.
    ImGui::SetNextItemWidth(width - ImGui::CalcTextSize(label).x - ImGui::GetStyle().ItemInnerSpacing.x);
}

MapExport DrawMapButtons(NormalMapFormat& normalMap) {
    MapExport chosen = MapExport::none;
    // Three buttons have two gaps: 316 wide with a spacing of 8 gives 100 each.
    const float third = (ImGui::GetContentRegionAvail().x - 2.0f * ImGui::GetStyle().ItemSpacing.x) / 3.0f;
    if (ImGui::Button("Splat map...", ImVec2(third, 0.0f))) {
        chosen = MapExport::splat;
    }
    ImGui::SameLine();
    if (ImGui::Button("Normal map...", ImVec2(third, 0.0f))) {
        chosen = MapExport::normal;
    }
    ImGui::SameLine();
    if (ImGui::Button("Colour map...", ImVec2(third, 0.0f))) {
        chosen = MapExport::colour;
    }
    bool sixteen = normalMap.bits == 16;
    if (ImGui::Checkbox("16-bit normals", &sixteen)) {
        normalMap.bits = sixteen ? 16 : 8;
    }
    ImGui::SameLine();
    bool directX = normalMap.convention == NormalConvention::DirectX;
    if (ImGui::Checkbox("DirectX green (-Y)", &directX)) {
        normalMap.convention = directX ? NormalConvention::DirectX : NormalConvention::OpenGL;
    }
    return chosen;
}

// The mesh's vertical error bound (0: none), triangle budget (0: none) and tiles a side.
void DrawMeshChoices(SimplifyTarget& mesh) {
    const float third = (ImGui::GetContentRegionAvail().x - 2.0f * ImGui::GetStyle().ItemSpacing.x) / 3.0f;
    WidthWithLabel(third, "error");
    float error = mesh.largestError;
    if (ImGui::InputFloat("error##meshError", &error, 0.0f, 0.0f, "%.3g")) {
        // A negative entry becomes 0, which turns the bound off.
        mesh.largestError = std::clamp(error, 0.0f, kLargestSimplifyError);
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("Mesh simplified to this largest vertical error in world units; 0: whole");
    }
    ImGui::SameLine();
    WidthWithLabel(third, "triangles");
    // The budget has 64 bits and the field an int, so what is shown stops at 2^30; the stored
    // budget changes only on an edit.
    int budget = static_cast<int>(std::min<uint64_t>(mesh.triangleBudget, 1u << 30));
    if (ImGui::InputInt("triangles##meshBudget", &budget, 0, 0)) {
        // Entries below 2, negative ones included, mean no budget.
        mesh.triangleBudget = budget < 2 ? 0 : static_cast<uint64_t>(budget);
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("Mesh simplified to about this many triangles; 0: no budget");
    }
    ImGui::SameLine();
    ImGui::SetNextItemWidth(third);
    int tiles = static_cast<int>(mesh.tiles);
    if (ImGui::SliderInt("##meshTiles", &tiles, 1, kLargestTileCount, "tiles %d")) {
        // Clamped again because a value typed into the slider can lie outside its ends.
        mesh.tiles = static_cast<uint32_t>(std::clamp<int>(tiles, 1, kLargestTileCount));
    }
}

} // namespace

MapExport DrawExportControls(ExportChoices& choices) {
    ImGui::Spacing();
    ImGui::TextDisabled("Export");
    ImGui::Separator();
    const MapExport chosen = DrawMapButtons(choices.normalMap);
    // Closed at first, so that the panel is no longer than before.
    if (ImGui::TreeNode("Mesh options")) {
        DrawMeshChoices(choices.mesh);
        // Only an open node may be popped, so this stays inside the if.
        ImGui::TreePop();
    }
    return chosen;
}
