// At a slow frame rate a click, a slider drag or a Ctrl+click with its typed value can begin and end
// between two frames. The host gives the panel an ImGui frame for each click and key, with the
// pointer and modifiers as that event left them, so none of it is lost. Events are pushed into
// SDL's queue (offscreen driver) before one frame, as a slow machine would see them.
#include "PushedEvents.h"
#include "engine/CocoaOpenGLView.h"
#include "engine/Scene.h"
#include "engine/Simulation.h"
#include "host/SdlHost.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Rect {
    float left = 0, top = 0, right = 0, bottom = 0;
    int x(float share = 0.5f) const { return static_cast<int>(left + share * (right - left)); }
    int y() const { return static_cast<int>((top + bottom) / 2); }
};

Rect LastItem() {
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    return {min.x, min.y, max.x, max.y};
}

// Counts the view's mouse events that reach the simulation.
class MouseRecorder : public Simulation,
                      public MouseDownHandler,
                      public MouseDraggedHandler,
                      public MouseUpHandler {
  public:
    void update() override {}
    void render() override {}
    void mouseDown(const MouseEvent&) override { ++downs; }
    void mouseDragged(const MouseEvent&) override { ++drags; }
    void mouseUp(const MouseEvent&) override { ++ups; }
    int downs = 0, drags = 0, ups = 0;
};

class PanelInput : public testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        host = std::make_unique<SdlHost>(WindowDescription{"panel input", 640, 400, 240}, false);
        host->setControlPanel(
            [this](float x, float width, float height) {
                ImGui::SetNextWindowPos(ImVec2(x, 0));
                ImGui::SetNextWindowSize(ImVec2(width, height));
                ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
                if (ImGui::Button("count", ImVec2(-1, 30))) {
                    ++clicks;
                }
                button = LastItem();
                ImGui::SetNextItemWidth(-1);
                ImGui::SliderFloat("##value", &value, 0.0f, 1.0f);
                slider = LastItem();
                typing = ImGui::GetIO().WantTextInput;
                ImGui::End();
            },
            [] { return false; });
        view = std::make_unique<CocoaOpenGLView>(host->surface());
        view->awakeFromNib();
        drawFrames(1); // lays the panel out
    }
    void TearDown() override {
        view.reset();
        host.reset();
    }

    // Pushes the events, then lets the host handle them and draw the next frame.
    void drawFrames(uint64_t frames, const std::vector<SDL_Event>& events = {}) {
        for (SDL_Event event : events) {
            SDL_PushEvent(&event);
        }
        framesDrawn += frames;
        host->run(*view, framesDrawn);
    }

    std::unique_ptr<SdlHost> host;
    std::unique_ptr<CocoaOpenGLView> view;
    uint64_t framesDrawn = 0;
    int clicks = 0;
    float value = 0.0f;
    bool typing = false;
    Rect button, slider;
};

TEST_F(PanelInput, AClickBetweenTwoFramesCounts) {
    drawFrames(1, {ButtonEvent(SDL_MOUSEBUTTONDOWN, button.x(), button.y()),
                   ButtonEvent(SDL_MOUSEBUTTONUP, button.x(), button.y()), DragEvent(10, 10)});
    EXPECT_EQ(clicks, 1);
}

TEST_F(PanelInput, ASliderDragBetweenTwoFramesMovesItsGrab) {
    drawFrames(1, {ButtonEvent(SDL_MOUSEBUTTONDOWN, slider.x(0.05f), slider.y()),
                   DragEvent(slider.x(0.9f), slider.y()),
                   ButtonEvent(SDL_MOUSEBUTTONUP, slider.x(0.9f), slider.y())});
    EXPECT_GT(value, 0.8f);
}

TEST_F(PanelInput, CtrlClickThenATypedValueAndReturnSetTheSlider) {
    drawFrames(1, {KeyEvent(SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL),
                   ButtonEvent(SDL_MOUSEBUTTONDOWN, slider.x(), slider.y()),
                   ButtonEvent(SDL_MOUSEBUTTONUP, slider.x(), slider.y()),
                   KeyEvent(SDL_KEYUP, SDLK_LCTRL, KMOD_NONE)});
    EXPECT_TRUE(typing) << "the Ctrl+click opens the slider's text box";
    // The text box opens with its text selected, so the typed value replaces it; Return closes it.
    drawFrames(1, {TextEvent("0.25"), KeyEvent(SDL_KEYDOWN, SDLK_RETURN, KMOD_NONE),
                   KeyEvent(SDL_KEYUP, SDLK_RETURN, KMOD_NONE)});
    EXPECT_FLOAT_EQ(value, 0.25f);
    EXPECT_FALSE(typing) << "Return closes the text box";
}

// A drag that begins in the view just after a click on the panel, both between two frames: the press
// belongs to the view, though ImGui last saw the pointer over the panel.
TEST_F(PanelInput, AViewDragRightAfterAPanelClickReachesTheView) {
    view->prepareOpenGL();
    Scene* scene = view->scene();
    ASSERT_NE(scene, nullptr);
    const std::shared_ptr<Simulation> previous = scene->simulator();
    const auto recorder = std::make_shared<MouseRecorder>();
    scene->setSimulator(recorder);
    drawFrames(1, {ButtonEvent(SDL_MOUSEBUTTONDOWN, button.x(), button.y()),
                   ButtonEvent(SDL_MOUSEBUTTONUP, button.x(), button.y()),
                   ButtonEvent(SDL_MOUSEBUTTONDOWN, 100, 100), DragEvent(150, 120),
                   ButtonEvent(SDL_MOUSEBUTTONUP, 150, 120)});
    scene->setSimulator(previous);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(recorder->downs, 1);
    EXPECT_GE(recorder->drags, 1);
    EXPECT_EQ(recorder->ups, 1);
}

} // namespace
