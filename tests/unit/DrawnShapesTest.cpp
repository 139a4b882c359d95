/*
 * Draws one widget per case in a small ImGui window, reads back that window's shapes and checks
 * whether a text was reported as cut short. Each case carries its drawing code as a function,
 * which runs between Begin and End in two successive frames. The reading from the second frame is
 * the one judged.
 */
#include "app/DrawnShapes.h"
#include "support/PanelImGui.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>

namespace {

// Texts cut short are found whether a frame or the window's side cuts them; texts that fit, and
// texts cut only by the window's top or bottom (which scrolling shows), are not.
TEST(DrawnShapes, CutsAreTheTextsAFrameOrTheWindowsSideCutsShort) {
    struct Case {
        const char* what;
        float windowHeight; // in lines of text
        std::function<void()> draw;
        bool cut;
    };
    // Static, so the lambdas below can use the buffers without a capture.
    static char longField[] = "a field's text far longer than its field";
    static char shortField[] = "42";
    const Case cases[] = {
        {"a label that fits", 4.0f, [] { ImGui::TextUnformatted("Water level"); }, false},
        {"a label cut through a letter by the window's side", 4.0f,
         [] { ImGui::TextUnformatted("Under the pointer, labels that run past"); }, true},
        {"a label cut between two words by the window's side", 4.0f,
         [] { ImGui::TextUnformatted("Under the pointer, a label that runs past the window"); }, true},
        {"a caption that fits its button", 4.0f, [] { ImGui::Button("OK"); }, false},
        {"a caption wider than its button", 4.0f, [] { ImGui::Button("Open height map...", ImVec2(50, 0)); },
         true},
        {"a field's text that fits", 4.0f, [] { ImGui::InputText("##short", shortField, sizeof shortField); },
         false},
        {"a field's text longer than the field", 4.0f,
         [] {
             // At 2.5 pixels for each of its 40 characters the text cannot fit.
             ImGui::SetNextItemWidth(100.0f);
             ImGui::InputText("##long", longField, sizeof longField);
         },
         true},
        {"a label half below the window's bottom", 1.5f, [] { ImGui::TextUnformatted("Water level"); },
         false},
        {"a field half below the window's bottom", 1.5f,
         [] { ImGui::InputText("##low", shortField, sizeof shortField); }, false},
    };
    const PanelImGui imgui(ImVec2(800, 600));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawnShapes shapes;
        for (int frame = 0; frame < 2; ++frame) { // a new window is laid out in its first frame
            ImGui::NewFrame();
            const ImGuiStyle& style = ImGui::GetStyle();
            ImGui::SetNextWindowPos(ImVec2(10, 10));
            ImGui::SetNextWindowSize(
                ImVec2(200, style.WindowPadding.y + ImGui::GetFrameHeight() * c.windowHeight));
            // The case's description doubles as the window's name, so each case gets a new window
            // with no scroll or layout state from the one before.
            ImGui::Begin(c.what, nullptr,
                         ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar |
                             ImGuiWindowFlags_NoSavedSettings);
            c.draw();
            // This must come after the draw and before End: the text is then in the window's draw
            // list and the window is still the current one.
            shapes = ReadDrawnShapes(*ImGui::GetCurrentWindow(), *ImGui::GetFont());
            ImGui::End();
            ImGui::Render();
        }
        // Without this, a reading that found no texts would pass the cases that expect no cut.
        EXPECT_FALSE(shapes.texts.empty());
        EXPECT_EQ(!shapes.cuts.empty(), c.cut);
    }
}

} // namespace
