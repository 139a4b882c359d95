#pragma once
// An ImGui context of its own for driving the panel without a window: its font atlas is built (the
// panel measures text with it) but nothing is rasterised. Destroyed with the object.
#include <imgui.h>

class PanelImGui {
  public:
    explicit PanelImGui(ImVec2 displaySize);
    ~PanelImGui();
    PanelImGui(const PanelImGui&) = delete;
    PanelImGui& operator=(const PanelImGui&) = delete;

  private:
    ImGuiContext* context;
};
