/*
 * Prepares ImGui for frames driven by hand, with a fixed time step of 1/60 s.
 */
#include "support/PanelImGui.h"

PanelImGui::PanelImGui(ImVec2 displaySize) : context(ImGui::CreateContext()) {
    ImGuiIO& io = ImGui::GetIO();
    // No settings file, so saved window positions cannot change the layout.
    io.IniFilename = nullptr;
    io.DisplaySize = displaySize;
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // Called to build the atlas; the pixels are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
}

PanelImGui::~PanelImGui() {
    ImGui::DestroyContext(context);
}
