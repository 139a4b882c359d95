/*
 * Checks how the OpenGL view passes window-system events on to the global key list, the shared
 * scene and its simulation. The view is built on a fake surface that records calls, so no window
 * or real timer is needed and each test calls the view's entry points itself. Tests that need a
 * simulation write its class name to a settings file, call prepareOpenGL, and then look at the
 * object the scene holds. Key list, settings and scene are global, so the fixture and tests put
 * them back.
 */
#include "engine/CocoaOpenGLView.h"
#include "engine/Globals.h"
#include "engine/Scene.h"
#include "engine/SimulationRegistry.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

namespace {
class FakeSurface : public RenderSurface {
  public:
    // Keeps the action instead of running it; time passes only when a test calls timerAction.
    void scheduleRepeatingTimer(double seconds, std::function<void()> action) override {
        interval = seconds;
        timerAction = std::move(action);
    }
    void setNeedsDisplay() override { ++redrawRequests; }
    void updateContext() override { ++contextUpdates; }
    void flushBuffer() override { ++presented; }
    std::array<double, 2> bounds() const override { return size; }
    void zoom() override { ++zooms; }
    void setSwapInterval(int value) override { swapInterval = value; }

    double interval = 0.0;
    std::function<void()> timerAction;
    // swapInterval starts at -1 so that "never set" differs from the 0 and 1 the tests expect.
    int redrawRequests = 0, contextUpdates = 0, presented = 0, zooms = 0, swapInterval = -1;
    // The fractions tell truncation from rounding: 799.6 must become 799, where rounding would
    // give 800.
    std::array<double, 2> size{799.6, 600.4};
};

// Handles only drags and scrolls, like the terrain's simulation.
class DragScrollSimulation : public Simulation, public MouseDraggedHandler, public ScrollWheelHandler {
  public:
    DragScrollSimulation() { ++created; }
    void update() override { ++updates; }
    void render() override {}
    void mouseDragged(const MouseEvent& event) override { drags.push_back(event.deltaX); }
    void scrollWheel(const MouseEvent& event) override { scrolls.push_back(event.deltaY); }

    static inline int created = 0;
    int updates = 0;
    std::vector<float> drags, scrolls;
};

// Every mouse handler, to see that a down or up event reaches one that has them.
class AllMouseSimulation : public DragScrollSimulation, public MouseDownHandler, public MouseUpHandler {
  public:
    // Set during construction, so the view sees it only if it reads the setting after creating the
    // simulation.
    AllMouseSimulation() { globalSettings.disableVBLSync = 1; }
    void mouseDown(const MouseEvent&) override { ++downs; }
    void mouseUp(const MouseEvent&) override { ++ups; }
    int downs = 0, ups = 0;
};

class CocoaOpenGLViewTest : public testing::Test {
  protected:
    void SetUp() override {
        // SetUp runs before every test, but the class registry outlives the fixture, so the names
        // are registered once per process.
        static bool registered = false;
        if (!registered) {
            RegisterSimulationClass("DragScrollSimulation",
                                    [] { return std::make_shared<DragScrollSimulation>(); });
            RegisterSimulationClass("AllMouseSimulation",
                                    [] { return std::make_shared<AllMouseSimulation>(); });
            registered = true;
        }
        // Clears a disableVBLSync left by an earlier simulation, which would change the expected
        // swap interval.
        globalSettings = {};
        resources = testPlatform().useTemporaryResources();
        saved = Scene::sharedScene()->simulator();
        // Drawn frames must not reach objects that need the build's resources.
        savedObjects = scene->objects();
        scene->setObjects({});
    }
    void TearDown() override {
        scene->setSimulator(saved);
        scene->setObjects(savedObjects);
        globalSettings = {};
        testPlatform().useBuildResources();
        std::filesystem::remove_all(resources);
    }
    // Call before prepareOpenGL, which picks the simulation from these settings.
    void configure(const std::string& settings) { WriteFile(resources / "Info.settings", settings); }

    // Declared before view, which is constructed with it and so must be destroyed first.
    FakeSurface surface;
    CocoaOpenGLView view{surface};
    std::filesystem::path resources;
    std::shared_ptr<Simulation> saved;
    std::vector<std::shared_ptr<SceneNode>> savedObjects;
};

TEST_F(CocoaOpenGLViewTest, AwakeStartsTimerCreatesKeysAndZooms) {
    // A leftover key, to show that awakeFromNib empties the list.
    pressedKeys = {"97"};
    view.awakeFromNib();
    // An exact comparison: the value is 1/60 rounded to float and widened, so a double 1.0 / 60
    // would fail.
    EXPECT_EQ(surface.interval, 0.01666666753590107);
    EXPECT_TRUE(pressedKeys.empty());
    EXPECT_EQ(surface.zooms, 1);
    surface.timerAction();
    surface.timerAction();
    EXPECT_EQ(surface.redrawRequests, 2);
    EXPECT_EQ(surface.presented, 0); // the timer only asks for a redraw
}

TEST_F(CocoaOpenGLViewTest, KeysAsDecimalCodesRepeatAppendsUpRemovesAll) {
    view.awakeFromNib();
    view.keyDown('a');
    view.keyDown('a');
    // 0xF706 is 63238 in decimal, the form in which the list stores it.
    view.keyDown(0xF706);
    view.keyDown('b');
    EXPECT_EQ(pressedKeys, (std::vector<std::string>{"97", "97", "63238", "98"}));
    view.keyUp('a');
    // This key was never pressed; releasing it must leave the list unchanged.
    view.keyUp('z');
    EXPECT_EQ(pressedKeys, (std::vector<std::string>{"63238", "98"}));
    // The list is global and TearDown does not clear it.
    pressedKeys.clear();
}

TEST_F(CocoaOpenGLViewTest, PrepareCreatesConfiguredSimulationAndSwapInterval) {
    configure("# comment\nSimulationClass = DragScrollSimulation\n");
    view.prepareOpenGL();
    EXPECT_EQ(view.scene(), scene);
    ASSERT_NE(dynamic_cast<DragScrollSimulation*>(scene->simulator().get()), nullptr);
    EXPECT_EQ(surface.swapInterval, 1); // the simulation left disableVBLSync at 0

    configure("SimulationClass = AllMouseSimulation\n");
    view.prepareOpenGL();
    // The new simulation's constructor set disableVBLSync to 1, which turns the interval from 1 to
    // 0.
    EXPECT_EQ(surface.swapInterval, 0);
}

TEST_F(CocoaOpenGLViewTest, ReshapeTruncatesSizeIntoScene) {
    view.prepareOpenGL();
    view.reshape();
    EXPECT_EQ(surface.contextUpdates, 1);
    EXPECT_EQ(globalInfo.width, 799.0f);
    EXPECT_EQ(globalInfo.height, 600.0f);
}

TEST_F(CocoaOpenGLViewTest, MouseEventsReachOnlyHandlersThatExist) {
    configure("SimulationClass = DragScrollSimulation\n");
    view.prepareOpenGL();
    // The scene owns the simulation; the next prepareOpenGL replaces it, so this pointer is not
    // used after that.
    auto* simulation = dynamic_cast<DragScrollSimulation*>(scene->simulator().get());
    ASSERT_NE(simulation, nullptr);
    // This simulation has no down or up handler, so both events must be dropped without harm.
    view.mouseDown({});
    view.mouseUp({});
    // The last two values are the deltas; the simulation records only deltaX of a drag, hence 3,
    // and only deltaY of a scroll, hence -2.
    view.mouseDragged({0, 0, 3.0f, 4.0f});
    view.scrollWheel({0, 0, 0.0f, -2.0f});
    EXPECT_EQ(simulation->drags, std::vector<float>{3.0f});
    EXPECT_EQ(simulation->scrolls, std::vector<float>{-2.0f});

    configure("SimulationClass = AllMouseSimulation\n");
    view.prepareOpenGL();
    auto* all = dynamic_cast<AllMouseSimulation*>(scene->simulator().get());
    ASSERT_NE(all, nullptr);
    view.mouseDown({});
    view.mouseUp({});
    EXPECT_EQ(all->downs, 1);
    EXPECT_EQ(all->ups, 1);
}

TEST_F(CocoaOpenGLViewTest, UnknownOrMissingClassGivesNoSimulationButFramesAreDrawn) {
    // First a name that was never registered, then settings without a SimulationClass entry.
    for (const std::string settings : {"SimulationClass = NoSuchSimulation\n", "Other = 1\n"}) {
        configure(settings);
        view.prepareOpenGL();
        EXPECT_EQ(scene->simulator(), nullptr) << settings;
        view.mouseDragged({0, 0, 1.0f, 1.0f}); // dropped, nothing to reach
        // Both rounds share one surface, so the count is compared with its value just before the
        // draw.
        int before = surface.presented;
        view.drawRect();
        EXPECT_EQ(surface.presented, before + 1);
    }
}

TEST_F(CocoaOpenGLViewTest, EachDrawRunsOneUpdate) {
    configure("SimulationClass = DragScrollSimulation\n");
    view.prepareOpenGL();
    auto* simulation = dynamic_cast<DragScrollSimulation*>(scene->simulator().get());
    ASSERT_NE(simulation, nullptr);
    // The timer is not involved: two direct draws must give two updates and two presented buffers.
    view.drawRect();
    view.drawRect();
    EXPECT_EQ(simulation->updates, 2);
    EXPECT_EQ(surface.presented, 2);
}
} // namespace
