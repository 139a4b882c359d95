/*
 * Opens and begins a modal window, placed by its own middle at the middle of the display.
 */
#include "app/CentredModal.h"

#include <imgui.h>

bool BeginCentredModal(const char* title) {
    // Opening it again every frame would restart the popup.
    if (!ImGui::IsPopupOpen(title)) {
        ImGui::OpenPopup(title);
    }
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Appearing,
                            ImVec2(0.5f, 0.5f));
    return ImGui::BeginPopupModal(title, nullptr,
                                  ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove);
}
