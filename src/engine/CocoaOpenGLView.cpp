/*
 * Turns window events into scene work: timer ticks only ask for a redraw, and drawRect then
 * advances and draws the scene. prepareOpenGL has to run before reshape, since the scene pointer
 * is null until then and the size would not reach it. Keys go into the shared pressedKeys, while
 * mouse events go straight to the simulation.
 */
#include "engine/CocoaOpenGLView.h"

#include "engine/Globals.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/SimulationRegistry.h"

#include <string>

CocoaOpenGLView::CocoaOpenGLView(RenderSurface& surface) : surface_(surface) {}

void CocoaOpenGLView::awakeFromNib() {
    // The callback captures this, so the view must outlive the timer.
    surface_.scheduleRepeatingTimer(kAnimationTimerInterval, [this] { animationTimer(); });
    pressedKeys.clear();
    pressedKeys.reserve(5);
    surface_.zoom();
}

void CocoaOpenGLView::animationTimer() {
    surface_.setNeedsDisplay();
}

void CocoaOpenGLView::prepareOpenGL() {
    scene_ = Scene::sharedScene();
    // Without this setting no simulator is set here.
    if (std::optional<std::string> className = InfoSetting("SimulationClass")) {
        scene_->setSimulator(CreateSimulationNamed(*className));
    }
    surface_.setSwapInterval(globalSettings.disableVBLSync ? 0 : 1);
}

void CocoaOpenGLView::reshape() {
    surface_.updateContext();
    std::array<double, 2> bounds = surface_.bounds();
    // The cast drops fractions: a width of 1024.5 becomes 1024.
    std::array<int, 2> size{static_cast<int>(bounds[0]), static_cast<int>(bounds[1])};
    if (scene_ != nullptr) {
        scene_->reshape(size);
    }
}

void CocoaOpenGLView::drawRect() {
    if (scene_ != nullptr) {
        // Updating first lets the frame show the state just computed.
        scene_->update();
        scene_->render();
    }
    surface_.flushBuffer();
}

void CocoaOpenGLView::keyDown(uint16_t character) {
    // Keys are kept as decimal text: F1, 0xF704, becomes "63236", and keyUp must build the same
    // string to remove it.
    pressedKeys.push_back(std::to_string(character));
}

void CocoaOpenGLView::keyUp(uint16_t character) {
    RemovePressedKey(std::to_string(character));
}

namespace {
// Forwards an event to the simulation only when it handles that kind of event.
template <typename Handler, typename Call> void Forward(Scene* scene, Call call) {
    if (scene == nullptr) {
        return;
    }
    // The cast also yields null when no simulator is set, so the event is dropped.
    if (auto* handler = dynamic_cast<Handler*>(scene->simulator().get())) {
        call(*handler);
    }
}
} // namespace

void CocoaOpenGLView::mouseDown(const MouseEvent& event) {
    Forward<MouseDownHandler>(scene_, [&](MouseDownHandler& h) { h.mouseDown(event); });
}

void CocoaOpenGLView::mouseUp(const MouseEvent& event) {
    Forward<MouseUpHandler>(scene_, [&](MouseUpHandler& h) { h.mouseUp(event); });
}

void CocoaOpenGLView::mouseDragged(const MouseEvent& event) {
    Forward<MouseDraggedHandler>(scene_, [&](MouseDraggedHandler& h) { h.mouseDragged(event); });
}

void CocoaOpenGLView::scrollWheel(const MouseEvent& event) {
    Forward<ScrollWheelHandler>(scene_, [&](ScrollWheelHandler& h) { h.scrollWheel(event); });
}
