#include "app/ExportControls.h"

#include <imgui.h>

MapExport DrawExportControls(NormalMapFormat& normalMap) {
    ImGui::Spacing();
    ImGui::TextDisabled("Export");
    ImGui::Separator();
    MapExport chosen = MapExport::none;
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
