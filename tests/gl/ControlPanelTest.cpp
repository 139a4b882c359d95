// The ImGui control panel driven with a scripted mouse, without drawing: clicks change the
// terrain's panel state, and actions wait until the host runs them after the frame.
#include "app/ControlPanel.h"
#include "app/FractalTerrain.h"
#include "engine/StringFormat.h"
#include "support/TerrainWorld.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

constexpr float kPanelX = 940.0f;
constexpr float kPanelWidth = 340.0f;
constexpr float kPanelHeight = 800.0f;

class ControlPanelGL : public testing::Test {
  protected:
    void SetUp() override {
        terrain = SharedTerrainWorld().terrain.get();
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(kPanelX + kPanelWidth, kPanelHeight);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height); // the font must exist; nothing is drawn
    }
    void TearDown() override {
        ImGui::DestroyContext(context);
        terrain->renderMode = 0;
        terrain->filterBilinearily = false;
        terrain->filter(terrain);
    }

    void frame(ImVec2 mouse, bool buttonDown) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = buttonDown;
        ImGui::NewFrame();
        panel.draw(kPanelX, kPanelWidth, kPanelHeight);
        ImGui::Render();
    }

    // Moves the mouse down the panel's left column until the control labelled label is hovered.
    ImVec2 find(const char* label) {
        frame(ImVec2(0, 0), false);
        const ImGuiID id = ImGui::FindWindowByName("Fractal Terrain")->GetID(label);
        for (float y = 0.0f; y < kPanelHeight; y += 3.0f) {
            const ImVec2 mouse(kPanelX + 20.0f, y);
            frame(mouse, false);
            frame(mouse, false);
            if (ImGui::GetCurrentContext()->HoveredId == id) {
                return mouse;
            }
        }
        ADD_FAILURE() << "no control " << label << " in the panel";
        return ImVec2(0, 0);
    }

    void click(const char* label) {
        const ImVec2 at = find(label);
        frame(at, true);
        frame(at, false);
    }

    GLint heightTextureMinFilter() const {
        glBindTexture(GL_TEXTURE_2D, terrain->heightTexture);
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        return filter;
    }

    // The rectangles of the layout file, by name.
    static std::map<std::string, std::array<float, 4>> ReadLayout(const std::filesystem::path& path) {
        std::map<std::string, std::array<float, 4>> rectangles;
        std::ifstream file(path);
        std::string name;
        for (std::array<float, 4> r{}; file >> name >> r[0] >> r[1] >> r[2] >> r[3];) {
            rectangles[name] = r;
        }
        return rectangles;
    }

    // Clicks the middle of the named rectangle of the layout file; false when it is not there.
    bool clickLaidOut(const std::filesystem::path& path, const std::string& name) {
        const auto rectangles = ReadLayout(path);
        const auto found = rectangles.find(name);
        if (found == rectangles.end()) {
            return false;
        }
        const std::array<float, 4>& r = found->second;
        const ImVec2 centre((r[0] + r[2]) * 0.5f, (r[1] + r[3]) * 0.5f);
        frame(centre, false);
        frame(centre, true);
        frame(centre, false);
        return true;
    }

    FractalTerrain* terrain = nullptr;
    ImGuiContext* context = nullptr;
    ControlPanel panel{*SharedTerrainWorld().terrain};
};

TEST_F(ControlPanelGL, FilteringWaitsUntilTheHostRunsTheActionsAfterTheFrame) {
    ASSERT_EQ(heightTextureMinFilter(), GL_NEAREST);
    click("Bilinear filtering");
    EXPECT_TRUE(terrain->filterBilinearily);
    EXPECT_TRUE(panel.hasPendingActions());
    EXPECT_EQ(heightTextureMinFilter(), GL_NEAREST);
    panel.runPendingActions();
    EXPECT_FALSE(panel.hasPendingActions());
    EXPECT_EQ(heightTextureMinFilter(), GL_LINEAR);
}

TEST_F(ControlPanelGL, RenderModeChoicesWriteTheModeAtOnce) {
    const char* const modes[] = {"Wireframe", "Shading", "Height coding", "Terrain texturing"};
    for (int mode : {2, 1, 3, 0}) {
        click(modes[mode]);
        EXPECT_EQ(terrain->renderMode, mode) << modes[mode];
    }
    EXPECT_FALSE(panel.hasPendingActions());
}

TEST_F(ControlPanelGL, RecordedLayoutLeadsTheMouseOntoTheControls) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("panel-layout-" + std::to_string(getpid()));
    panel.recordLayoutTo(path.string());
    frame(ImVec2(0, 0), false);
    const std::array<float, 4> whole{kPanelX, 0.0f, kPanelX + kPanelWidth, kPanelHeight};
    EXPECT_EQ(ReadLayout(path)["panel"], whole);
    for (int mode : {2, 0, 3, 1}) {
        ASSERT_TRUE(clickLaidOut(path, "mode." + std::to_string(mode)));
        EXPECT_EQ(terrain->renderMode, mode);
    }
    // The entries are laid out only while the popup is open.
    EXPECT_FALSE(ReadLayout(path).contains("source.1"));
    ASSERT_TRUE(clickLaidOut(path, "source"));
    frame(ImVec2(0, 0), false); // an opening popup takes its place in its second frame
    ASSERT_TRUE(clickLaidOut(path, "source.1"));
    EXPECT_EQ(terrain->sourcePopup.indexOfSelectedItem(), 1);
    EXPECT_TRUE(panel.hasPendingActions());
    terrain->sourcePopup.selectItemAtIndex(0);
    std::filesystem::remove(path);
}

TEST_F(ControlPanelGL, ShowsTheWaterAndScaleValuesInTheirFields) {
    terrain->waterSlider.value = 0.3;
    terrain->scaleSlider.value = 42.0;
    frame(ImVec2(0, 0), false);
    EXPECT_EQ(terrain->waterField.stringValue, "0.30");
    EXPECT_EQ(terrain->scaleField.stringValue, "42.00");
    terrain->waterSlider.value = terrain->waterHeight;
    terrain->scaleSlider.value = terrain->heightScale;
}

} // namespace
