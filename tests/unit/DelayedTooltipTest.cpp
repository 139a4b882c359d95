#include "app/DelayedTooltip.h"
#include "support/PanelImGui.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

namespace {

// A tooltip waits until the pointer has rested on its control, so that moving down the panel never
// covers the next control with one at once: at each step the pointer stays on the first button, the
// second or neither for that long (ImGui's clock, in frames), and then a tooltip is shown or not.
// Only the control under the pointer asks for its tooltip, so one shown is that control's.
TEST(DelayedTooltip, ATooltipWaitsUntilThePointerRestsOnItsControl) {
    struct Step {
        const char* what;
        int button; // 0, 1, or -1 for neither
        double seconds;
        bool shown;
    };
    const Step steps[] = {
        {"arriving on the first", 0, 0.1, false},   {"resting on the first", 0, 0.6, true},
        {"moving on to the second", 1, 0.1, false}, {"resting on the second", 1, 0.6, true},
        {"leaving both", -1, 0.1, false},           {"back on the second", 1, 0.3, false},
        {"resting there again", 1, 0.4, true},
    };
    const PanelImGui imgui(ImVec2(800, 600));
    const ImVec2 buttons[] = {{40, 20}, {40, 50}}; // the buttons' centres
    const char* tips[] = {"first", "second"};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        bool shown = false;
        for (double rested = 0.0; rested < step.seconds; rested += ImGui::GetIO().DeltaTime) {
            ImGui::GetIO().MousePos = step.button < 0 ? ImVec2(400, 400) : buttons[step.button];
            ImGui::NewFrame();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(200, 100));
            ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
            for (int b = 0; b < 2; ++b) {
                ImGui::SetCursorScreenPos(ImVec2(buttons[b].x - 30, buttons[b].y - 10));
                ImGui::Button(tips[b], ImVec2(60, 20));
                DelayedTooltip(tips[b]);
            }
            ImGui::End();
            const ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
            shown = tooltip != nullptr && tooltip->Active;
            ImGui::Render();
        }
        EXPECT_EQ(shown, step.shown);
    }
}

} // namespace
