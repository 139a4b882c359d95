#include "app/DelayedTooltip.h"

#include <imgui.h>

namespace {
constexpr double kTooltipDelaySeconds = 0.6;
} // namespace

void DelayedTooltip(const char* text) {
    // The item the pointer rests on, known by its corner, and since when: a frame without it
    // hovered starts the wait again.
    static ImVec2 restingOn(-1.0f, -1.0f);
    static int lastHoveredFrame = -2;
    static double since = 0.0;
    if (!ImGui::IsItemHovered()) {
        return;
    }
    const ImVec2 item = ImGui::GetItemRectMin();
    const int frame = ImGui::GetFrameCount();
    if (item.x != restingOn.x || item.y != restingOn.y || frame > lastHoveredFrame + 1) {
        restingOn = item;
        since = ImGui::GetTime();
    }
    lastHoveredFrame = frame;
    if (ImGui::GetTime() - since >= kTooltipDelaySeconds) {
        ImGui::SetTooltip("%s", text);
    }
}
