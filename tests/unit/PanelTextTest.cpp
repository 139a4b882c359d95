#include "app/PanelText.h"
#include "app/ControlPanel.h"
#include "app/DrawnShapes.h"
#include "app/ErosionControls.h"
#include "support/PanelImGui.h"
#include "terrain/WorldLimits.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

namespace {

// Whether every letter of the text is whole: each lead byte followed by all its continuation bytes.
bool WholeLetters(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || at + length > text.size()) {
            return false;
        }
        for (size_t next = at + 1; next < at + length; ++next) {
            if ((static_cast<unsigned char>(text[next]) & 0xC0) != 0x80) {
                return false;
            }
        }
        at += length;
    }
    return true;
}

float Width(const std::string& text) {
    return ImGui::CalcTextSize(text.c_str()).x;
}

// A name that fits stays as it is; a longer one keeps its start and its end around "...", as much of
// both as fits (one letter more would not), and never a part of a letter.
TEST(PanelText, AFittedTextKeepsBothEndsOfANameInTheRoomItHas) {
    const PanelImGui imgui(ImVec2(800, 600));
    ImGui::NewFrame(); // which sets the font text is measured in
    const float letter = Width("n");
    struct Case {
        const char* what;
        std::string text;
        float width;
    };
    const Case cases[] = {
        {"a name that fits", "hills.png", 200.0f},
        {"a long name", std::string(200, 'n') + "-the-hills.png", 300.0f},
        {"an odd room", std::string(100, 'n') + "-the-hills.png", 300.0f + letter / 2.0f},
        {"letters of two bytes", "\xC3\xA9t\xC3\xA9-" + std::string(80, 'n') + "-\xC3\xA9t\xC3\xA9.png",
         120.0f},
        {"letters of three bytes", std::string(60, 'n') + "\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94.png", 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fitted = FittedText(c.text, c.width);
        EXPECT_LE(Width(fitted), c.width);
        EXPECT_TRUE(WholeLetters(fitted)) << fitted;
        if (Width(c.text) <= c.width) {
            EXPECT_EQ(fitted, c.text);
            continue;
        }
        const size_t gap = fitted.find("...");
        ASSERT_NE(gap, std::string::npos) << fitted;
        EXPECT_EQ(c.text.substr(0, gap), fitted.substr(0, gap));
        const std::string tail = fitted.substr(gap + 3);
        EXPECT_EQ(c.text.substr(c.text.size() - tail.size()), tail);
        EXPECT_GT(Width(fitted) + letter, c.width) << "room for one more letter: " << fitted;
    }
    EXPECT_EQ(FittedText("hills.png", 1.0f), "...") << "no room at all";
    ImGui::EndFrame();
}

// The Erosion section at the panel's width says what the map is, with all three parts and the most
// steps, on lines that fit the panel.
TEST(PanelText, TheLongestErosionStatusFitsThePanel) {
    const PanelImGui imgui(ImVec2(800, 600));
    ErosionSettings settings;
    ErosionSettings all = settings;
    all.hydraulic = all.thermal = all.drainage = true;
    const ErosionState state{false, 0.0f, true, true, AppliedErosion{all, int(kErosionStepsRange.max)}};
    TerrainOverlay overlay = TerrainOverlay::heights;
    DrawnShapes shapes;
    for (int frame = 0; frame < 2; ++frame) { // a new window is laid out in its first frame
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(static_cast<float>(ControlPanel::kWidth), 600));
        ImGui::Begin("Erosion", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
        ImGui::PushItemWidth(-1.0f);
        DrawErosionControls(settings, state, overlay);
        ImGui::PopItemWidth();
        shapes = ReadDrawnShapes(*ImGui::GetCurrentWindow(), *ImGui::GetFont());
        ImGui::End();
        ImGui::Render();
    }
    EXPECT_FALSE(shapes.texts.empty());
    for (const DrawnRect& cut : shapes.cuts) {
        ADD_FAILURE() << "cut short at " << cut.left << " " << cut.top << " " << cut.right << " "
                      << cut.bottom;
    }
}

} // namespace
