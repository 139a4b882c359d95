// The ImGui control panel driven with a scripted mouse, without drawing: clicks change the
// terrain's panel state, and actions wait until the host runs them after the frame.
#include "app/ControlPanel.h"
#include "app/FractalTerrain.h"
#include "app/LastFolders.h"
#include "app/PanelLayout.h"
#include "engine/Globals.h"
#include "engine/Scene.h"
#include "engine/StringFormat.h"
#include "support/PanelImGui.h"
#include "support/TerrainWorld.h"
#include "terrain/HeightMapImport.h"
#include "terrain/Random.h"
#include "terrain/WorldLimits.h"

#include <epoxy/gl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <array>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr float kPanelX = 940.0f;
constexpr float kPanelWidth = 340.0f;
constexpr float kPanelHeight = 800.0f;
constexpr int kEnterKey = 13;

class ControlPanelGL : public testing::Test {
  protected:
    void SetUp() override {
        terrain = SharedTerrainWorld().terrain.get();
        imgui.emplace(ImVec2(kPanelX + kPanelWidth, kPanelHeight));
        ImGui::GetIO().KeyMap[ImGuiKey_Enter] = kEnterKey;
    }
    void TearDown() override {
        imgui.reset();
        terrain->look().renderMode = 0;
        terrain->recipe().mesh.filterBilinearily = false;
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
    // The scene drawn, then a panel frame with the pointer still at pointer.
    void drawAt(ImVec2 pointer) {
        scene->render();
        frame(pointer, false);
    }
    // Shading from the start pose, drawn with the pointer at pointer until the probe shows a sample.
    bool shadedUntilSampled(ImVec2 pointer);

    // Moves the mouse down the panel, inset from its left edge, until the control labelled label
    // is hovered.
    ImVec2 find(const char* label, float inset = 20.0f) {
        frame(ImVec2(0, 0), false);
        const ImGuiID id = ImGui::FindWindowByName("Fractal Terrain")->GetID(label);
        for (float y = 0.0f; y < kPanelHeight; y += 3.0f) {
            const ImVec2 mouse(kPanelX + inset, y);
            frame(mouse, false);
            frame(mouse, false);
            if (ImGui::GetCurrentContext()->HoveredId == id) {
                return mouse;
            }
        }
        ADD_FAILURE() << "no control " << label << " in the panel";
        return ImVec2(0, 0);
    }

    void click(const char* label, float inset = 20.0f) {
        const ImVec2 at = find(label, inset);
        frame(at, true);
        frame(at, false);
    }

    // Clicks into the text field labelled label, types text over its contents and presses Enter.
    void type(const char* label, float inset, const std::string& text) {
        click(label, inset);
        ImGuiIO& io = ImGui::GetIO();
        io.AddInputCharactersUTF8(text.c_str());
        frame(io.MousePos, false);
        io.KeysDown[kEnterKey] = true;
        frame(io.MousePos, false);
        io.KeysDown[kEnterKey] = false;
        frame(io.MousePos, false);
    }

    GLint heightTextureMinFilter() const {
        glBindTexture(GL_TEXTURE_2D, terrain->graphics().heightTextureName());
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
    std::optional<PanelImGui> imgui;
    ControlPanel panel{*SharedTerrainWorld().terrain};
};

TEST_F(ControlPanelGL, FilteringWaitsUntilTheHostRunsTheActionsAfterTheFrame) {
    ASSERT_EQ(heightTextureMinFilter(), GL_NEAREST);
    click("Bilinear filtering");
    EXPECT_TRUE(terrain->recipe().mesh.filterBilinearily);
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
        EXPECT_EQ(terrain->look().renderMode, mode) << modes[mode];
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
        EXPECT_EQ(terrain->look().renderMode, mode);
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

TEST_F(ControlPanelGL, EachStepTickSelectsItsStepAndRunsOneRebuild) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("panel-steps-" + std::to_string(getpid()));
    panel.recordLayoutTo(path.string());
    frame(ImVec2(0, 0), false);
    const int minimum = static_cast<int>(terrain->subdivisionSlider.minValue);
    const int maximum = static_cast<int>(terrain->subdivisionSlider.maxValue);
    ASSERT_EQ(terrain->subdivisionSlider.intValue(), minimum);
    ASSERT_LT(minimum + 1, maximum);
    for (int steps : {maximum, minimum + 1, minimum}) { // the last one is where it started
        SCOPED_TRACE(steps);
        ASSERT_TRUE(clickLaidOut(path, "steps." + std::to_string(steps)));
        EXPECT_EQ(terrain->recipe().subdivisionSteps, steps);
        EXPECT_TRUE(panel.runPendingActions());
        EXPECT_EQ(terrain->heightMapSize, terrain->sourceImageSize << steps);
        EXPECT_FALSE(panel.runPendingActions());
    }
    std::filesystem::remove(path);
}

TEST_F(ControlPanelGL, ShowsTheWaterAndScaleValuesInTheirFields) {
    const MeshSettings before = terrain->recipe().mesh;
    terrain->waterSlider.setDoubleValue(0.3);
    terrain->scaleSlider.setDoubleValue(42.0);
    frame(ImVec2(0, 0), false);
    EXPECT_EQ(terrain->waterField.stringValue, "0.30");
    EXPECT_EQ(terrain->scaleField.stringValue, "42.00");
    terrain->recipe().mesh = before;
}

// The built-in picture at one subdivision step with a kept seed; restores the start state after.
class ControlPanelSeedGL : public ControlPanelGL {
  protected:
    void SetUp() override {
        ControlPanelGL::SetUp();
        terrain->sourcePopup.selectItemAtIndex(0);
        terrain->chooseSourceImage(&terrain->sourcePopup);
        terrain->subdivisionSlider.setIntValue(1);
    }
    void TearDown() override {
        terrain->recipe().seed.release();
        terrain->recipe().roughness.h = 1.0f;
        terrain->recipe().roughness.f = 0.5f;
        terrain->recipe().roughness.noisePerLevel = false;
        terrain->subdivisionSlider.setIntValue(0);
        terrain->rebuild(terrain);
        ControlPanelGL::TearDown();
    }

    // Runs what the last frames asked for; the height map it left.
    std::vector<float> rebuiltMap() {
        EXPECT_TRUE(panel.hasPendingActions());
        panel.runPendingActions();
        return terrain->heightMap;
    }
};

constexpr float kSeedFieldInset = 80.0f;

TEST_F(ControlPanelSeedGL, ATypedSeedRebuildsTheSameMapEveryTimeAndNewSeedAnother) {
    type("##seed", kSeedFieldInset, "12345");
    const std::vector<float> first = rebuiltMap();
    EXPECT_EQ(terrain->recipe().seed.current(), 12345);
    EXPECT_TRUE(terrain->recipe().seed.kept());
    frame(ImVec2(0, 0), false);
    EXPECT_EQ(terrain->heightMapSize, 2 * terrain->sourceImageSize);

    click("New seed", kPanelWidth - 30.0f);
    const std::vector<float> other = rebuiltMap();
    EXPECT_NE(terrain->recipe().seed.current(), 12345);
    EXPECT_NE(other, first);

    int32_t unrelated = -7;
    gasdev(&unrelated); // leaves a spare deviate behind, as an odd-sized run would
    type("##seed", kSeedFieldInset, "12345");
    EXPECT_EQ(rebuiltMap(), first);
}

TEST_F(ControlPanelSeedGL, ARefusedSeedIsExplainedAndBuildsNothing) {
    type("##seed", kSeedFieldInset, "2147483647");
    EXPECT_FALSE(panel.hasPendingActions());
    EXPECT_FALSE(terrain->recipe().seed.kept());
    EXPECT_EQ(panel.seedError(), "The seed must be a whole number from 1 to 2147483646.");
    type("##seed", kSeedFieldInset, "99");
    rebuiltMap();
    EXPECT_EQ(panel.seedError(), "");
    EXPECT_EQ(terrain->recipe().seed.current(), 99);
}

TEST_F(ControlPanelSeedGL, WithoutAKeptSeedEveryBuildTakesTheClock) {
    click("New seed", kPanelWidth - 30.0f);
    rebuiltMap();
    click("Keep seed");
    EXPECT_FALSE(terrain->recipe().seed.kept());
    const int32_t before = static_cast<int32_t>(std::time(nullptr));
    terrain->rebuild(terrain);
    const int32_t after = static_cast<int32_t>(std::time(nullptr));
    EXPECT_GE(terrain->recipe().seed.current(), before);
    EXPECT_LE(terrain->recipe().seed.current(), after);
}

// Each noise slider rebuilds with the value the user let go at, on the same kept seed.
TEST_F(ControlPanelSeedGL, RoughnessAndAmplitudeSlidersRebuildWithTheirValue) {
    struct Case {
        const char* id;
        float inset;
        float Roughness::*factor;
    };
    const Case cases[] = {{"##roughness", 30.0f, &Roughness::h},
                          {"##amplitude", kPanelWidth - 30.0f, &Roughness::f}};
    terrain->recipe().seed.keep(777);
    terrain->rebuild(terrain);
    const std::vector<float> standard = terrain->heightMap;
    for (const Case& c : cases) {
        const float before = terrain->recipe().roughness.*c.factor;
        click(c.id, c.inset);
        EXPECT_NE(terrain->recipe().roughness.*c.factor, before) << c.id;
        EXPECT_NE(rebuiltMap(), standard) << c.id;
        terrain->recipe().roughness.*c.factor = before;
        terrain->rebuild(terrain);
        EXPECT_EQ(terrain->heightMap, standard) << c.id;
    }
}

TEST_F(ControlPanelSeedGL, NoisePerLevelSwitchRebuildsAndSwitchingBackGivesTheSameMap) {
    terrain->subdivisionSlider.setIntValue(2); // with one step both exponents agree
    terrain->recipe().seed.keep(4242);
    terrain->rebuild(terrain);
    const std::vector<float> standard = terrain->heightMap;
    click("Noise per level", kPanelWidth - 120.0f);
    EXPECT_TRUE(terrain->recipe().roughness.noisePerLevel);
    EXPECT_NE(rebuiltMap(), standard);
    click("Noise per level", kPanelWidth - 120.0f);
    EXPECT_FALSE(terrain->recipe().roughness.noisePerLevel);
    EXPECT_EQ(rebuiltMap(), standard);
}

// F1 goes into pressedKeys like any key; the panel takes each press and shows or hides the overlay,
// leaving held camera keys where they are.
TEST_F(ControlPanelGL, F1ShowsAndHidesTheKeysOverlay) {
    const std::string f1 = std::to_string(0xF704);
    ASSERT_FALSE(panel.showsHelp());
    pressedKeys = {"119", f1};
    frame(ImVec2(0, 0), false);
    EXPECT_TRUE(panel.showsHelp());
    EXPECT_NE(ImGui::FindWindowByName("Keys and mouse"), nullptr);
    EXPECT_EQ(pressedKeys, std::vector<std::string>{"119"});
    frame(ImVec2(0, 0), false);
    EXPECT_TRUE(panel.showsHelp());
    pressedKeys.push_back(f1);
    frame(ImVec2(0, 0), false);
    EXPECT_FALSE(panel.showsHelp());
    pressedKeys.clear();
}

// Each export asks the save panel where to write, in the home folder with a name of its kind.
class ControlPanelExportGL : public ControlPanelGL {
  protected:
    void SetUp() override {
        ControlPanelGL::SetUp();
        folder = std::filesystem::temp_directory_path() / ("panel-export-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        testPlatform().clear();
        LastFolders::shared().forgetAll();
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        testPlatform().clear();
        ControlPanelGL::TearDown();
    }

    std::filesystem::path folder;
};

// "Open height map..." with a .r16 asks for its side and range in a modal window: the map opened
// has the samples the batch mode's open gives for the same answers, a side or range the file cannot
// have is an alert, and Cancel opens nothing; the terrain stays in both.
TEST_F(ControlPanelExportGL, AnR16OpensWithTheSideAndRangeAskedForIt) {
    const std::filesystem::path raw = folder / "raw.r16";
    {
        std::ofstream out(raw, std::ios::binary);
        for (uint32_t i = 0; i < 32 * 32; ++i) {
            const uint32_t value = i * 61u % 65536u;
            out.put(static_cast<char>(value & 0xff)).put(static_cast<char>(value >> 8));
        }
    }
    const std::filesystem::path layout = folder / "layout";
    panel.recordLayoutTo(layout.string());
    // Types into the laid-out field, its contents selected by the click.
    auto typeLaidOut = [&](const std::string& name, const char* text) {
        ASSERT_TRUE(clickLaidOut(layout, name)) << name;
        ImGuiIO& io = ImGui::GetIO();
        io.AddInputCharactersUTF8(text);
        frame(io.MousePos, false);
    };
    struct Case {
        uint32_t side; // 0: from the file's length
        const char* low;
        const char* high;
        const char* button;
        const char* alert; // empty: the map opens
    };
    for (const Case& c :
         {Case{0, "-2", "3", "open.r16.open", ""}, Case{32, "0.5", "0.5", "open.r16.open", ""},
          Case{64, "0", "1", "open.r16.open", "not the 8192 of 64 x 64"},
          Case{32, "1", "0", "open.r16.open", "its range is wrong: 1 is above 0"},
          Case{32, "0", "2e6", "open.r16.open", "2e+06 is outside the range"},
          Case{32, "-2", "3", "open.r16.cancel", ""}}) {
        SCOPED_TRACE(std::to_string(c.side) + " " + c.low + " " + c.high + " " + c.button);
        terrain->subdivisionSlider.setIntValue(0);
        terrain->rebuild(terrain);
        const std::vector<float> before = terrain->heightMap;
        testPlatform().clear();
        testPlatform().openPanelAnswers.push_back(raw.string());
        frame(ImVec2(0, 0), false);
        ASSERT_TRUE(clickLaidOut(layout, "open.heightmap"));
        panel.runPendingActions();
        frame(ImVec2(0, 0), false); // a window sized to its contents takes its place in its second frame
        frame(ImVec2(0, 0), false);
        ASSERT_TRUE(clickLaidOut(layout, "open.r16.side"));
        frame(ImVec2(0, 0), false);
        frame(ImVec2(0, 0), false);
        ASSERT_TRUE(clickLaidOut(layout, "open.r16.side." + std::to_string(c.side)));
        typeLaidOut("open.r16.low", c.low);
        typeLaidOut("open.r16.high", c.high);
        ASSERT_TRUE(clickLaidOut(layout, c.button));
        panel.runPendingActions();
        frame(ImVec2(0, 0), false);
        EXPECT_FALSE(ReadLayout(layout).contains("open.r16.open")) << "the question stays open";
        if (std::string(c.button) == "open.r16.cancel") {
            EXPECT_TRUE(testPlatform().alerts.empty());
            EXPECT_EQ(terrain->heightMap, before);
            continue;
        }
        if (*c.alert != '\0') {
            ASSERT_EQ(testPlatform().alerts.size(), 1u);
            EXPECT_THAT(testPlatform().alerts[0].message, testing::HasSubstr(c.alert));
            EXPECT_EQ(terrain->heightMap, before);
            continue;
        }
        ASSERT_TRUE(testPlatform().alerts.empty()) << testPlatform().alerts[0].message;
        const HeightMapOpen batch =
            OpenHeightMap(raw.string(), {c.side, {std::stof(c.low), std::stof(c.high)}});
        ASSERT_TRUE(batch.map) << batch.error;
        EXPECT_EQ(terrain->heightMapSize, 32);
        EXPECT_EQ(terrain->heightMap, batch.map->samples);
    }
}

struct ExportCase {
    const char* button;    // clicked in the panel
    float inset;           // where the button lies from the panel's left edge
    const char* shortcut;  // or pressed: the code in pressedKeys
    const char* name;      // the name the save panel suggests
    const char* file;      // what the test answers
    const char* signature; // how the written file begins
};

const ExportCase kExports[] = {
    {"Height map...", 40.0f, "19", "terrain.png", "map.png", "\x89PNG"},
    {"Height map...", 40.0f, "19", "terrain.png", "map.tif", "II*"},
    {"Mesh...", 170.0f, "5", "terrain.glb", "mesh.glb", "glTF"},
    {"Mesh...", 170.0f, "5", "terrain.glb", "mesh.stl", ""},
    {"Screenshot...", 290.0f, "63247", "screenshot.png", "view.png", "\x89PNG"},
};

std::string FileStart(const std::filesystem::path& path, size_t length) {
    std::ifstream in(path, std::ios::binary);
    std::string start(length, '\0');
    in.read(start.data(), static_cast<std::streamsize>(length));
    return start;
}

// Each kind's save panel starts in the home folder, then in the folder that kind was saved in; the
// panel names the saved file.
TEST_F(ControlPanelExportGL, ButtonsAndShortcutsSaveWhereTheSavePanelSays) {
    std::set<std::string> savedKinds; // by the suggested name
    for (const ExportCase& c : kExports) {
        for (bool byKey : {false, true}) {
            const std::filesystem::path target = folder / c.file;
            std::filesystem::remove(target);
            testPlatform().clear();
            testPlatform().savePanelAnswers.push_back(target.string());
            if (byKey) {
                pressedKeys = {c.shortcut};
                frame(ImVec2(0, 0), false);
                EXPECT_TRUE(pressedKeys.empty()) << c.shortcut;
            } else {
                click(c.button, c.inset);
            }
            ASSERT_TRUE(panel.hasPendingActions()) << c.button;
            panel.runPendingActions();
            ASSERT_EQ(testPlatform().savePanelRequests.size(), 1u) << c.button;
            EXPECT_EQ(testPlatform().savePanelRequests[0].name, c.name);
            EXPECT_EQ(testPlatform().savePanelRequests[0].directory,
                      savedKinds.insert(c.name).second ? testPlatform().home : folder.string());
            EXPECT_TRUE(testPlatform().alerts.empty()) << testPlatform().alerts[0].message;
            ASSERT_TRUE(std::filesystem::is_regular_file(target)) << target;
            EXPECT_EQ(FileStart(target, std::strlen(c.signature)), c.signature) << target;
            EXPECT_EQ(panel.savedNotice(), "Saved " + std::string(c.file));
        }
    }
}

TEST_F(ControlPanelExportGL, TheScreenshotIsTheViewAtItsSizeWithoutThePanel) {
    const std::filesystem::path target = folder / "view.png";
    testPlatform().savePanelAnswers.push_back(target.string());
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f); // the "scene": all green
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    pressedKeys = {std::to_string(0xF70F)};
    frame(ImVec2(0, 0), false);
    panel.runPendingActions();
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* pixels = stbi_load(target.c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(width, viewport[2]);
    EXPECT_EQ(height, viewport[3]);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1], 255);
    EXPECT_EQ(pixels[(static_cast<size_t>(width) * height - 1) * 3 + 1], 255);
    stbi_image_free(pixels);
}

// A write that cannot happen is an alert naming the file and the reason; nothing is left behind.
TEST_F(ControlPanelExportGL, AFailedWriteIsAnAlertNamingTheFileAndTheReason) {
    std::filesystem::create_directories(folder / "taken.png");
    const std::string cases[] = {(folder / "missing" / "map.png").string(), (folder / "taken.png").string()};
    for (const std::string& target : cases) {
        testPlatform().clear();
        testPlatform().savePanelAnswers.push_back(target);
        click("Height map...", 40.0f);
        panel.runPendingActions();
        ASSERT_EQ(testPlatform().alerts.size(), 1u) << target;
        EXPECT_EQ(testPlatform().alerts[0].title, "Fractal Terrain");
        EXPECT_THAT(testPlatform().alerts[0].message, testing::StartsWith("Can't write " + target + ": "));
        EXPECT_GT(testPlatform().alerts[0].message.size(), ("Can't write " + target + ": ").size());
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"taken.png"});
}

TEST_F(ControlPanelExportGL, CancellingTheSavePanelWritesNothing) {
    click("Mesh...", 170.0f);
    panel.runPendingActions();
    EXPECT_EQ(testPlatform().savePanelRequests.size(), 1u);
    EXPECT_TRUE(testPlatform().alerts.empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// Panel frames with the pointer at mouse until a sample is there (or gone), within a generous bound;
// the depth under the pointer arrives a frame or more after it was asked for.
bool FramesUntilSample(const std::function<void()>& frame, const ControlPanel& panel, bool present) {
    for (int i = 0; i < 2000; ++i) {
        frame();
        if (panel.underPointer().has_value() == present) {
            return true;
        }
    }
    return false;
}

bool ControlPanelGL::shadedUntilSampled(ImVec2 pointer) {
    terrain->look().renderMode = 1;
    SharedTerrainWorld().simulation->resetCamera();
    return FramesUntilSample([&] { drawAt(pointer); }, panel, true);
}

// The depth under the pointer, read back before the panel is drawn, names the map sample there.
TEST_F(ControlPanelGL, ThePointerShowsTheMapSampleAndHeightUnderIt) {
    terrain->look().renderMode = 1;
    SharedTerrainWorld().simulation->resetCamera();
    scene->render();
    ASSERT_TRUE(FramesUntilSample([&] { frame(ImVec2(470.0f, 400.0f), false); }, panel, true));
    const PointerSample& sample = *panel.underPointer();
    const int n = terrain->heightMapSize;
    EXPECT_EQ(sample.height, terrain->heightMap[static_cast<size_t>(sample.row) * n + sample.column]);
    const float raised =
        std::max(sample.height, terrain->waterSlider.floatValue()) * terrain->scaleSlider.floatValue();
    EXPECT_NEAR(sample.sceneY, raised, 3.0f);
    EXPECT_NEAR(sample.sceneX, sample.column * 512.0f / n - 256.0f, 512.0f / n + 0.01f);
    frame(ImVec2(kPanelX + 50.0f, 400.0f), false);
    EXPECT_FALSE(panel.underPointer());
}

// The panel at the right of a window of each size a screen gives the viewer, scrolled from its top to
// its end, also with the longest values it shows (the sample under the pointer, a picture's long
// name) and with the large maps' ticks: no text it draws (labels, values, captions, headings, table rows,
// tick numbers) runs into another, lies under a slider's grab, or is cut short by its frame or the panel's
// side.
class PanelTextsGL : public ControlPanelGL, public testing::WithParamInterface<std::array<float, 2>> {
  protected:
    // The top and bottom of the text lowest in the layout file.
    static std::array<float, 2> LowestText(const std::filesystem::path& path) {
        std::array<float, 2> lowest{};
        std::ifstream file(path);
        std::string name;
        for (std::array<float, 4> r{}; file >> name >> r[0] >> r[1] >> r[2] >> r[3];) {
            if (name == "text" && r[3] > lowest[1]) {
                lowest = {r[1], r[3]};
            }
        }
        return lowest;
    }

    void TearDown() override {
        terrain->recipe().largeMaps = false;
        terrain->largeMapsChanged(terrain);
        std::filesystem::remove(path);
        std::filesystem::remove(picture);
        terrain->sourcePopup.selectItemAtIndex(sourceEntry);
        terrain->chooseSourceImage(&terrain->sourcePopup);
        terrain->subdivisionSlider.setIntValue(steps);
        terrain->rebuild(&terrain->subdivisionSlider);
        ControlPanelGL::TearDown();
    }

    // A picture whose name is as long as a file's name may be, shown as the panel's "File:" line.
    void openLongNamedPicture() {
        std::vector<unsigned char> pixels(size_t{64} * 64);
        for (size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<unsigned char>(i * 7);
        }
        ASSERT_NE(stbi_write_png(picture.c_str(), 64, 64, 1, pixels.data(), 64), 0);
        terrain->chooseDroppedImage(picture.string());
        ASSERT_EQ(terrain->sourceImagePath, picture.string());
    }

    // Draws the panel at each scroll, half a window apart, with usual and large maps, and hands
    // check the layout file's text and a description of the step.
    void forEachScroll(const std::function<void(const std::string&, const std::string&)>& check) {
        const float width = GetParam()[0], height = GetParam()[1]; // a lambda below captures them
        const float panelX = width - kPanelWidth;
        panel.recordLayoutTo(path.string());
        ImGui::GetIO().DisplaySize = ImVec2(width, height);
        const ImVec2 pointer(470.0f, 400.0f);
        auto frameAt = [&] {
            ImGui::GetIO().MousePos = pointer;
            ImGui::NewFrame();
            panel.draw(panelX, kPanelWidth, height);
            ImGui::Render();
        };
        openLongNamedPicture();
        terrain->look().renderMode = 1;
        SharedTerrainWorld().simulation->resetCamera();
        scene->render();
        ASSERT_TRUE(FramesUntilSample(frameAt, panel, true));
        for (const bool largeMaps : {false, true}) {
            terrain->recipe().largeMaps = largeMaps;
            terrain->largeMapsChanged(terrain);
            ImGuiWindow* window = ImGui::FindWindowByName("Fractal Terrain");
            ASSERT_NE(window, nullptr);
            float scroll = 0.0f;
            do {
                ImGui::SetScrollY(window, scroll);
                frameAt();
                frameAt();
                std::ifstream file(path);
                const std::string layout((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
                EXPECT_NE(layout.find("\ntext "), std::string::npos);
                check(layout, FormatString("%s maps, scrolled %.0f", largeMaps ? "large" : "usual",
                                           static_cast<double>(scroll)));
                scroll += height / 2.0f;
            } while (scroll < window->ScrollMax.y + height / 2.0f);
            // At the end of the scroll the last row (the frame time) is in reach, not cut by the edge.
            const ImGuiStyle& style = ImGui::GetStyle();
            const float end = height - style.WindowPadding.y - style.CellPadding.y;
            EXPECT_EQ(LowestText(path), (std::array{end - ImGui::GetTextLineHeight(), end}));
        }
    }

    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("panel-texts-" + std::to_string(getpid()));
    const std::filesystem::path picture =
        std::filesystem::temp_directory_path() /
        (std::string(200, 'n') + "-" + std::to_string(getpid()) + "-the-hills-north-of-the-river.png");
    const int sourceEntry = SharedTerrainWorld().terrain->sourcePopup.indexOfSelectedItem();
    const int steps = SharedTerrainWorld().terrain->subdivisionSlider.intValue();
};

TEST_P(PanelTextsGL, NoTextRunsIntoAnotherOrUnderAGrab) {
    forEachScroll([](const std::string& layout, const std::string& step) {
        EXPECT_NE(layout.find("\ngrab "), std::string::npos);
        for (const auto& [first, second] : PanelLayout::overlappingTexts(layout)) {
            ADD_FAILURE() << step << ": " << first << " runs into " << second;
        }
    });
}

TEST_P(PanelTextsGL, NoTextIsCutShortByItsFrameOrThePanelsSide) {
    forEachScroll([](const std::string& layout, const std::string& step) {
        std::istringstream lines(layout);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_NE(line.rfind("cut ", 0), 0u) << step << ": a text is cut short here: " << line;
        }
    });
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, PanelTextsGL,
                         testing::Values(std::array{1024.0f, 768.0f}, std::array{1280.0f, 800.0f},
                                         std::array{1920.0f, 1080.0f}),
                         [](const testing::TestParamInfo<std::array<float, 2>>& test) {
                             return FormatString("%.0fx%.0f", static_cast<double>(test.param[0]),
                                                 static_cast<double>(test.param[1]));
                         });

// The depth is read only when the pointer or the view moved, and without waiting for it: with both
// still, a depth buffer cleared under the pointer changes nothing; the frame that moves the pointer
// still shows the last sample, and a later one the new reading (nothing, over the cleared depth).
TEST_F(ControlPanelGL, ThePointerReadsTheDepthOnlyAfterAMoveAndALaterFrame) {
    terrain->look().renderMode = 1;
    SharedTerrainWorld().simulation->resetCamera();
    scene->render();
    const ImVec2 still(470.0f, 400.0f);
    ASSERT_TRUE(FramesUntilSample([&] { frame(still, false); }, panel, true));
    const PointerSample first = *panel.underPointer();
    glClear(GL_DEPTH_BUFFER_BIT);
    for (int i = 0; i < 5; ++i) {
        glFinish();
        frame(still, false);
        ASSERT_TRUE(panel.underPointer());
        EXPECT_EQ(panel.underPointer()->column, first.column);
    }
    const ImVec2 moved(still.x + 1.0f, still.y);
    frame(moved, false);
    EXPECT_TRUE(panel.underPointer()) << "the moving frame waited for its depth";
    EXPECT_TRUE(FramesUntilSample([&] { frame(moved, false); }, panel, false));
}

// Under a still pointer and a still view the depth is read again once the terrain is drawn otherwise:
// a later frame shows the point of the new surface, raised by the new height scale, or at its place
// on another map (a sample of the map before would lie at another place on one of twice the side).
TEST_F(ControlPanelGL, ThePointerReadsTheDepthAgainWhenTheTerrainChangesUnderIt) {
    auto atItsPlace = [&](const PointerSample& sample) {
        const int n = terrain->heightMapSize;
        return sample.column < n && sample.row < n &&
               sample.height == terrain->heightMap[static_cast<size_t>(sample.row) * n + sample.column] &&
               std::abs(sample.sceneX - (sample.column * 512.0f / n - 256.0f)) < 512.0f / n + 0.01f;
    };
    auto raisedByTheScale = [&](const PointerSample& sample) {
        const float raised =
            std::max(sample.height, terrain->waterSlider.floatValue()) * terrain->scaleSlider.floatValue();
        return atItsPlace(sample) && std::abs(sample.sceneY - raised) < 3.0f;
    };
    struct Change {
        const char* what;
        std::function<void()> apply;
        std::function<bool(const PointerSample&)> shown;
    };
    const Change changes[] = {
        {"a lower height scale", [&] { terrain->scaleSlider.setDoubleValue(20.0); }, raisedByTheScale},
        {"another map",
         [&] {
             terrain->subdivisionSlider.setIntValue(terrain->subdivisionSlider.intValue() + 1);
             terrain->rebuild(terrain);
         },
         atItsPlace},
    };
    const MeshSettings mesh = terrain->recipe().mesh;
    const int steps = terrain->subdivisionSlider.intValue();
    const ImVec2 still(470.0f, 400.0f);
    auto drawnFrame = [&] { drawAt(still); };
    ASSERT_TRUE(shadedUntilSampled(still));
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const PointerSample before = *panel.underPointer();
        change.apply();
        ASSERT_FALSE(change.shown(before)) << "the change leaves the sample as it was";
        int frames = 0;
        do {
            drawnFrame();
        } while (!(panel.underPointer() && change.shown(*panel.underPointer())) && ++frames < 100);
        EXPECT_TRUE(panel.underPointer() && change.shown(*panel.underPointer()))
            << "still the point of the surface before, at " << before.sceneX << ", " << before.sceneY;
    }
    terrain->recipe().mesh = mesh;
    terrain->subdivisionSlider.setIntValue(steps);
    terrain->rebuild(terrain);
}

// A depth asked for before another map was drawn belongs to the map before: it never becomes a sample
// of the map after (the point of the old surface with the new map's height). Every sample shown after
// the change is the one from before, said to be held, or a reading of the new map, which comes later.
TEST_F(ControlPanelGL, ADepthReadBeforeAChangeNeverBecomesASampleOfTheTerrainAfter) {
    const int steps = terrain->subdivisionSlider.intValue();
    const ImVec2 still(470.0f, 400.0f);
    const ImVec2 moved(still.x + 40.0f, still.y + 30.0f);
    ASSERT_TRUE(shadedUntilSampled(still));
    const PointerSample before = *panel.underPointer();
    scene->render();
    frame(moved, false); // asks for the depth at moved, under the map before
    glFinish();          // so that the read is surely there at the next frame
    terrain->subdivisionSlider.setIntValue(steps + 1);
    terrain->rebuild(terrain);
    // The read asked for before the change is there at the first frame after it; a reading of the new
    // map is asked for at that frame, so it comes at a later one.
    bool newReading = false;
    for (int frames = 0; !newReading && frames < 100; ++frames) {
        scene->render();
        frame(moved, false);
        if (const std::optional<PointerSample>& shown = panel.underPointer();
            shown && !(shown->column == before.column && shown->row == before.row)) {
            const int n = terrain->heightMapSize;
            EXPECT_GT(frames, 0) << "the read of the map before became a sample of the map after";
            EXPECT_EQ(shown->height, terrain->heightMap[static_cast<size_t>(shown->row) * n + shown->column]);
            EXPECT_FALSE(panel.underPointerHeld());
            newReading = true;
        } else if (shown) {
            EXPECT_TRUE(panel.underPointerHeld()) << "frame " << frames << ": the sample of the map before";
        }
    }
    EXPECT_TRUE(newReading) << "no reading of the new map came";
    terrain->subdivisionSlider.setIntValue(steps);
    terrain->rebuild(terrain);
}

// The same map drawn another way on every frame (a height scale dragged): the sample follows, each
// frame showing the reading of the frame before, not the one from before the drag.
TEST_F(ControlPanelGL, TheSampleFollowsAHeightScaleChangedOnEveryFrame) {
    const double scaleBefore = terrain->scaleSlider.doubleValue();
    const ImVec2 still(470.0f, 400.0f);
    ASSERT_TRUE(shadedUntilSampled(still));
    glFinish();
    double drawnScale = scaleBefore;
    for (int frames = 0; frames < 20; ++frames) {
        const double scale = drawnScale * 0.93;
        terrain->scaleSlider.setDoubleValue(scale);
        scene->render();
        frame(still, false); // takes the read of the frame before, asks for this frame's
        glFinish();          // so that this frame's read is surely there at the next
        const std::optional<PointerSample>& shown = panel.underPointer();
        ASSERT_TRUE(shown) << "frame " << frames;
        EXPECT_FALSE(panel.underPointerHeld()) << "frame " << frames;
        const float raised = std::max(shown->height, terrain->waterSlider.floatValue()) * float(drawnScale);
        EXPECT_NEAR(shown->sceneY, raised, 3.0f)
            << "frame " << frames << ": not the drawing of the frame before";
        drawnScale = scale;
    }
    terrain->scaleSlider.setDoubleValue(scaleBefore);
}

// Another map on every frame (an erosion shown as it runs): no reading can be placed, so the last
// sample is held and said to be; once the map stays, the sample is of it again.
TEST_F(ControlPanelGL, WhileTheMapChangesOnEveryFrameTheSampleIsHeldAndSaysSo) {
    const ImVec2 still(470.0f, 400.0f);
    ASSERT_TRUE(shadedUntilSampled(still));
    const PointerSample before = *panel.underPointer();
    for (int frames = 0; frames < 4; ++frames) {
        terrain->rebuild(terrain);
        scene->render();
        frame(still, false);
        glFinish();
        ASSERT_TRUE(panel.underPointer()) << "frame " << frames;
        EXPECT_EQ(panel.underPointer()->sceneY, before.sceneY) << "frame " << frames;
        EXPECT_TRUE(panel.underPointerHeld()) << "frame " << frames;
    }
    int frames = 0;
    do {
        drawAt(still);
        glFinish();
    } while (panel.underPointerHeld() && ++frames < 100);
    EXPECT_FALSE(panel.underPointerHeld());
    ASSERT_TRUE(panel.underPointer());
    const int n = terrain->heightMapSize;
    const PointerSample& after = *panel.underPointer();
    EXPECT_EQ(after.height, terrain->heightMap[static_cast<size_t>(after.row) * n + after.column]);
}

// While a map too large for one frame is on its way the map before stays drawn. The pointer reads it
// as long as it is still the terrain's (a subdivision on its way, new errors), and nothing while the
// terrain already holds the new heights (an opened map); then the new map once it is drawn.
TEST_F(ControlPanelGL, WhileALargeMapIsOnItsWayThePointerReadsOnlyTheMapDrawn) {
    const int steps = terrain->subdivisionSlider.intValue();
    const ImVec2 still(470.0f, 400.0f);
    auto drawnFrame = [&] { drawAt(still); };
    ASSERT_TRUE(shadedUntilSampled(still));
    terrain->recipe().largeMaps = true;
    terrain->largeMapsChanged(&terrain->recipe().largeMaps);
    const int source = terrain->heightMapSize >> steps;
    int large = steps;
    while ((source << large) <= kMaxHeightMapSize) {
        ++large;
    }
    const std::filesystem::path opened =
        std::filesystem::temp_directory_path() / ("large-" + std::to_string(getpid()) + ".r16");
    const uint32_t openedSide = uint32_t{kMaxHeightMapSize} * 2;
    {
        std::vector<uint16_t> raw(size_t{openedSide} * openedSide); // a smooth slope: few patches to draw
        for (size_t i = 0; i < raw.size(); ++i) {
            raw[i] = static_cast<uint16_t>(8 * (i / openedSide + i % openedSide));
        }
        std::ofstream(opened, std::ios::binary)
            .write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size() * 2));
    }
    struct Way {
        const char* what;
        std::function<void()> start;
        bool sampledMeanwhile;
    };
    // The opened slope first: its frames are quick, and it is the map drawn while the rough one is made.
    const Way ways[] = {{"opened",
                         [&] {
                             terrain->opening().setR16Layout({openedSide, {0.0f, 0.5f}});
                             terrain->openHeightMap(opened.string());
                         },
                         false},
                        {"subdivided",
                         [&] {
                             terrain->subdivisionSlider.setIntValue(large);
                             terrain->rebuild(&terrain->subdivisionSlider);
                         },
                         true}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        const std::vector<float> before = terrain->heightMap;
        const int sideBefore = terrain->heightMapSize;
        terrain->holdMapPreparation(true);
        way.start();
        ASSERT_TRUE(terrain->preparingMap());
        for (int frame = 0; frame < 3; ++frame) {
            drawnFrame();
        }
        ASSERT_TRUE(FramesUntilSample(drawnFrame, panel, way.sampledMeanwhile));
        if (const std::optional<PointerSample>& sample = panel.underPointer()) {
            EXPECT_EQ(terrain->heightMapSize, sideBefore);
            EXPECT_EQ(sample->height, before[static_cast<size_t>(sample->row) * sideBefore + sample->column]);
        }
        terrain->holdMapPreparation(false);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (terrain->preparingMap() && std::chrono::steady_clock::now() < deadline) {
            drawnFrame();
            if (!way.sampledMeanwhile) {
                ASSERT_FALSE(panel.underPointer()) << "a sample of the map before, read on the new one";
            }
        }
        ASSERT_FALSE(terrain->preparingMap());
        frame(ImVec2(kPanelX + 50.0f, 400.0f), false); // over the panel: the reading before goes
        ASSERT_TRUE(FramesUntilSample(drawnFrame, panel, true));
        const PointerSample& sample = *panel.underPointer();
        const int n = terrain->heightMapSize;
        EXPECT_GT(n, kMaxHeightMapSize);
        EXPECT_EQ(sample.height, terrain->heightMap[static_cast<size_t>(sample.row) * n + sample.column]);
    }
    std::filesystem::remove(opened);
    terrain->opening().setR16Layout({});
    terrain->recipe().largeMaps = false;
    terrain->largeMapsChanged(&terrain->recipe().largeMaps);
    terrain->subdivisionSlider.setIntValue(steps);
    terrain->rebuild(&terrain->subdivisionSlider);
}

} // namespace

// The Export section's maps: each button saves through the save panel at the map's side; the splat
// map brings its layer files, and the 16-bit switch makes the normal map 16 bits deep.
TEST_F(ControlPanelExportGL, TheExportSectionSavesTheTerrainsMaps) {
    struct MapCase {
        const char* button;
        float inset;
        const char* file;
        bool sixteenBits;
    };
    const MapCase cases[] = {{"Splat map...", 40.0f, "splat.png", false},
                             {"Normal map...", 170.0f, "normals.png", false},
                             {"Colour map...", 290.0f, "colours.png", false},
                             {"Normal map...", 170.0f, "normals16.png", true}};
    for (const MapCase& c : cases) {
        testPlatform().clear();
        if (c.sixteenBits) {
            click("16-bit normals");
        }
        const std::filesystem::path target = folder / c.file;
        testPlatform().savePanelAnswers.push_back(target.string());
        click(c.button, c.inset);
        panel.runPendingActions();
        ASSERT_EQ(testPlatform().savePanelRequests.size(), 1u) << c.button;
        ASSERT_TRUE(testPlatform().alerts.empty()) << testPlatform().alerts[0].message;
        ASSERT_TRUE(std::filesystem::is_regular_file(target)) << target;
        // The PNG header: width at byte 16, bit depth at byte 24.
        const std::string header = FileStart(target, 25);
        const auto byte = [&](size_t i) {
            return static_cast<uint32_t>(static_cast<unsigned char>(header[i]));
        };
        EXPECT_EQ(byte(16) << 24 | byte(17) << 16 | byte(18) << 8 | byte(19), terrain->heightMapSize)
            << c.file;
        EXPECT_EQ(byte(24), c.sixteenBits ? 16u : 8u) << c.file;
    }
    for (const char* layer : {"grass", "rock", "snow", "sediment"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / ("splat-" + std::string(layer) + ".png")))
            << layer;
    }
}
