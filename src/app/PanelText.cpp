#include "app/PanelText.h"

#include <imgui.h>

void ValueAtLineEnd(const std::string& value, float lineStart, float width) {
    const float valueX = lineStart + width - ImGui::CalcTextSize(value.c_str()).x;
    if (ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + ImGui::GetStyle().ItemSpacing.x <= valueX) {
        ImGui::SameLine(valueX);
    } else {
        ImGui::SetCursorPosX(valueX);
    }
    ImGui::TextUnformatted(value.c_str());
}

void LabelWithValue(const char* label, const std::string& value, float width) {
    const float lineStart = ImGui::GetCursorPosX();
    ImGui::TextUnformatted(label);
    ValueAtLineEnd(value, lineStart, width);
}

void LabelWithValue(const char* label, const std::string& value) {
    LabelWithValue(label, value, ImGui::GetContentRegionAvail().x);
}
