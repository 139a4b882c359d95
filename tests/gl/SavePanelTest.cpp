// The host's own save panel, drawn headless and driven with a scripted mouse, with the accessory the
// height-map export gives it: the side and engine chosen there write what --export-size and --preset
// write in batch mode, Cancel keeps the choices as they were, and at each window size no text of
// the panel runs into another or is cut short.
#include "app/BatchExport.h"
#include "app/ControlPanel.h"
#include "app/DrawnShapes.h"
#include "app/FractalTerrain.h"
#include "app/LastFolders.h"
#include "app/Options.h"
#include "app/PanelLayout.h"
#include "engine/Globals.h"
#include "engine/StringFormat.h"
#include "host/ChooserWindow.h"
#include "support/PanelImGui.h"
#include "support/TemporaryFolder.h"
#include "support/TerrainWorld.h"
#include "support/TestPlatform.h"
#include "terrain/ExportSidecar.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <nlohmann/json.hpp>

#include <array>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr float kPanelWidth = 340.0f;
const std::string kCtrlS = "19";

// One save panel on the display, drawn frame by frame with the mouse where the test puts it.
class SavePanelDriver {
  public:
    SavePanelDriver(const std::string& directory, const SavePanelRequest& request, SideFiles sideFiles)
        : window(directory, request.types, request.name, std::move(sideFiles), request.accessory) {}

    void frame(ImVec2 mouse, bool down) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        window.draw();
        ImGui::Render();
    }
    void click(ImVec2 at) {
        frame(at, false);
        frame(at, true);
        frame(at, false);
    }
    // Moves the mouse from start by step until the control of the panel (or of its accessory) labelled
    // label is hovered.
    ImVec2 find(const char* label, bool inAccessory, ImVec2 start, ImVec2 step) {
        frame(ImVec2(0.0f, 0.0f), false);
        ImGuiWindow* open = ImGui::FindWindowByName("Open");
        const ImGuiID control =
            inAccessory ? ImHashStr(label, 0, open->GetID("accessory")) : open->GetID(label);
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        for (ImVec2 at = start; at.x < display.x && at.y < display.y;
             at = ImVec2(at.x + step.x, at.y + step.y)) {
            frame(at, false);
            frame(at, false);
            if (ImGui::GetCurrentContext()->HoveredId == control) {
                return at;
            }
        }
        ADD_FAILURE() << "no control " << label << " in the save panel";
        return ImVec2(0, 0);
    }
    // Where the side field is: the accessory's row lies below the name field, its field after "Side".
    ImVec2 sideField() { return find("##exportSide", true, ImVec2(80.0f, 0.0f), ImVec2(0.0f, 3.0f)); }

    void typeSide(const std::string& side) {
        click(sideField()); // the field selects what it holds
        ImGui::GetIO().AddInputCharactersUTF8(side.c_str());
        frame(ImGui::GetIO().MousePos, false);
    }
    void chooseEngine(const char* title) {
        const ImVec2 row = sideField();
        click(find(title, true, ImVec2(0.0f, row.y), ImVec2(4.0f, 0.0f)));
    }
    void press(const char* button) {
        const float x = ImGui::GetIO().DisplaySize.x - 2.0f * ImGui::GetStyle().WindowPadding.x -
                        (std::string(button) == "Save" ? 20.0f : 110.0f);
        click(find(button, false, ImVec2(x, 0.0f), ImVec2(0.0f, 3.0f)));
    }

    ChooserWindow window;
};

class SavePanelGL : public testing::Test {
  protected:
    void SetUp() override {
        imgui.emplace(ImVec2(1280.0f, 800.0f));
        testPlatform().clear();
        LastFolders::shared().forgetAll();
    }
    void TearDown() override {
        testPlatform().clear();
        imgui.reset();
    }

    // Ctrl+S in the panel, then the export it asks for, with the save panel run by runner.
    void exportHeightMap(std::function<std::optional<std::string>(const SavePanelRequest&)> runner) {
        testPlatform().savePanelRunner = std::move(runner);
        pressedKeys = {kCtrlS};
        ImGui::NewFrame();
        panel.draw(1280.0f - kPanelWidth, kPanelWidth, 800.0f);
        ImGui::Render();
        ASSERT_TRUE(panel.hasPendingActions());
        panel.runPendingActions();
    }

    std::optional<PanelImGui> imgui;
    ControlPanel panel{*SharedTerrainWorld().terrain};
};

nlohmann::json Sidecar(const std::string& path) {
    std::ifstream in(SidecarPath(path));
    return nlohmann::json::parse(in);
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ChosenOutput {
    const char* side;                 // typed into the side field; empty: left as it is
    const char* engine;               // the choice clicked
    std::vector<const char*> options; // what batch mode is given for the same
    const char* saved;                // the name the panel saves under
};

// Each case's save panel opens in a folder of its own and keeps the name it suggests; its file and
// sidecar are batch mode's, with the options, from the recipe of the plain export first.
TEST_F(SavePanelGL, TheSideAndEngineChosenThereWriteWhatTheBatchOptionsWrite) {
    const ChosenOutput cases[] = {
        {"", "No engine", {}, "terrain.png"},
        {"100", "No engine", {"--export-size", "100"}, "terrain.png"},
        {"0", "Unity", {"--preset", "Unity"}, "terrain.r16"},
        {"65", "Godot", {"--export-size", "65", "--preset", "Godot"}, "terrain.exr"},
        {"0", "Unreal Engine", {"--preset", "Unreal"}, "terrain.png"},
    };
    const TemporaryFolder folder;
    std::string plainRecipe;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const ChosenOutput& c = cases[i];
        SCOPED_TRACE(c.engine + std::string(" ") + c.side);
        const std::filesystem::path into = folder.path() / std::to_string(i);
        std::filesystem::create_directory(into);
        exportHeightMap([&](const SavePanelRequest& request) {
            SavePanelDriver driver(into.string(), request, request.sideFiles);
            if (*c.side != '\0') {
                driver.typeSide(c.side);
            }
            driver.chooseEngine(c.engine);
            driver.press("Save");
            EXPECT_TRUE(driver.window.done());
            return driver.window.result();
        });
        ASSERT_TRUE(testPlatform().alerts.empty()) << testPlatform().alerts[0].message;
        const std::string saved = (into / c.saved).string();
        ASSERT_TRUE(std::filesystem::is_regular_file(saved)) << saved;
        if (plainRecipe.empty()) {
            plainRecipe = SidecarPath(saved);
        }
        const std::string batch = (folder.path() / ("batch-" + std::to_string(i) + "-" + c.saved)).string();
        std::vector<const char*> argv = {"hillscape", "--recipe", plainRecipe.c_str(), "--export-heightmap",
                                         batch.c_str()};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        Options options;
        std::ostringstream out, err;
        ASSERT_FALSE(options.read(
            static_cast<int>(argv.size()), argv.data(), [](const char*) -> const char* { return nullptr; },
            out, err));
        ASSERT_EQ(BatchExport(options).run(out, err), 0) << err.str();
        EXPECT_TRUE(Bytes(saved) == Bytes(batch)) << saved << " and " << batch << " differ";
        EXPECT_EQ(Sidecar(saved), Sidecar(batch)); // the recipe, the map's facts and the engine's placement
    }
    // Cancel after other choices: nothing written, and the next panel starts from the last saved.
    const std::vector<std::string> before = folder.entries();
    exportHeightMap([&](const SavePanelRequest& request) {
        SavePanelDriver driver(folder.path().string(), request, request.sideFiles);
        driver.typeSide("33");
        driver.chooseEngine("Unity");
        EXPECT_EQ(driver.window.result(), std::nullopt);
        driver.press("Cancel");
        EXPECT_TRUE(driver.window.done());
        return driver.window.result();
    });
    EXPECT_EQ(folder.entries(), before);
    EXPECT_TRUE(testPlatform().alerts.empty());
    testPlatform().savePanelRequests.clear();
    exportHeightMap([](const SavePanelRequest&) { return std::nullopt; });
    ASSERT_EQ(testPlatform().savePanelRequests.size(), 1u);
    EXPECT_EQ(testPlatform().savePanelRequests[0].name, "terrain.png");
    EXPECT_EQ(testPlatform().savePanelRequests[0].types, std::vector<std::string>{"png"}); // Unreal's
}

// The save panel with the accessory, at the window sizes a screen gives the viewer, with each engine,
// a side the engine refuses (its long list of sides wrapped below) and the masks an eroded map writes
// beside it: no text runs into another or is cut short.
class SavePanelTextsGL : public SavePanelGL, public testing::WithParamInterface<std::array<float, 2>> {};

TEST_P(SavePanelTextsGL, NoTextRunsIntoAnotherOrIsCutShort) {
    const float width = GetParam()[0], height = GetParam()[1];
    const TemporaryFolder folder;
    const SideFiles masks = [](const std::string& path) {
        std::vector<std::string> files;
        for (const char* mask :
             {"flow", "deposition", "channels", "wear", "drainage-basins", "drainage-sea"}) {
            files.push_back(std::filesystem::path(path).replace_extension().string() + "-" + mask + ".png");
        }
        return files;
    };
    exportHeightMap([&](const SavePanelRequest& request) {
        ImGui::GetIO().DisplaySize = ImVec2(width, height);
        SavePanelDriver driver(folder.path().string(), request, masks);
        for (const char* engine : {"No engine", "Unity", "Unreal Engine", "Godot"}) {
            for (const char* side : {"0", "100", "8193"}) {
                driver.typeSide(side);
                driver.chooseEngine(engine);
                driver.frame(ImVec2(0.0f, 0.0f), false);
                const std::string step = FormatString("%s, side %s", engine, side);
                const DrawnShapes shapes =
                    ReadDrawnShapes(*ImGui::FindWindowByName("Open"), *ImGui::GetFont());
                PanelLayout layout;
                for (const DrawnRect& r : shapes.texts) {
                    layout.place("text", r.left, r.top, r.right, r.bottom);
                }
                for (const DrawnRect& r : shapes.grabs) {
                    layout.place("grab", r.left, r.top, r.right, r.bottom);
                }
                EXPECT_GT(shapes.texts.size(), 8u) << step;
                for (const auto& [first, second] : PanelLayout::overlappingTexts(layout.text())) {
                    ADD_FAILURE() << step << ": " << first << " runs into " << second;
                }
                for (const DrawnRect& r : shapes.cuts) {
                    ADD_FAILURE() << step << ": a text is cut short at " << r.left << " " << r.top << " "
                                  << r.right << " " << r.bottom;
                }
                const ImGuiWindow& open = *ImGui::FindWindowByName("Open");
                EXPECT_LE(open.DC.CursorMaxPos.y, open.WorkRect.Max.y)
                    << step << ": the buttons are below the window";
            }
        }
        return std::optional<std::string>();
    });
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, SavePanelTextsGL,
                         testing::Values(std::array{1024.0f, 768.0f}, std::array{1280.0f, 800.0f},
                                         std::array{1920.0f, 1080.0f}),
                         [](const testing::TestParamInfo<std::array<float, 2>>& test) {
                             return FormatString("%.0fx%.0f", static_cast<double>(test.param[0]),
                                                 static_cast<double>(test.param[1]));
                         });

} // namespace
