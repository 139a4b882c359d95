/*
 * Runs the main loop: it waits for an event, drains the queue, then draws at most one frame for
 * everything that arrived. Each event goes to ImGui first, and then to the view unless the panel
 * claims it. The panel is built in two ways: undrawn, right after a click or key, and drawn over
 * the scene before the buffers are swapped. Panel actions run between ImGui frames, never inside
 * one.
 */
#include "host/SdlHost.h"

#include "engine/CocoaOpenGLView.h"
#include "host/DisplayVideo.h"
#include "host/KeyCodes.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

SdlHost::SdlHost(const WindowDescription& window, bool frameLog) : frameLog_(frameLog) {
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1"); // a click that activates the window reaches the view
    if (SDL_Init(SDL_INIT_TIMER) != 0) {
        throw HostError(std::string("cannot start SDL's timers: ") + SDL_GetError());
    }
    if (const std::string failure = StartDisplayVideo(); !failure.empty()) {
        // The destructor does not run when a constructor throws, so SDL is shut down by hand on
        // this path and the next.
        SDL_Quit();
        throw HostError("cannot open a display: " + failure);
    }
    try {
        surface_ = std::make_unique<SdlSurface>(window);
    } catch (...) {
        SDL_Quit();
        throw;
    }
    imgui_ = std::make_unique<ImGuiLayer>(surface_->window(), surface_->context());
    fileChooser_ = std::make_unique<FileChooser>(*surface_, *imgui_);
    // Set up last, because drawPanel() needs imgui_.
    surface_->setBeforeSwap([this] { drawPanel(); });
}

SdlHost::~SdlHost() {
    // Torn down in reverse order of creation: the chooser refers to the surface and the ImGui
    // layer, and the layer was built on the surface's window and context.
    fileChooser_.reset();
    imgui_.reset();
    surface_.reset();
    SDL_Quit();
}

void SdlHost::setControlPanel(PanelDrawer drawPanel, std::function<bool()> afterFrame) {
    drawPanel_ = std::move(drawPanel);
    afterFrame_ = std::move(afterFrame);
}

void SdlHost::run(CocoaOpenGLView& view, uint64_t frameLimit) {
    // Starting from the current size means that reshape() is called only after a real change.
    reshapedSize_ = surface_->drawableSize();
    // The callbacks hold a reference to view, so heldKeys_ is made anew for each run and the view
    // must outlive the loop.
    heldKeys_ = std::make_unique<HeldKeys>([&view](uint16_t c) { view.keyDown(c); },
                                           [&view](uint16_t c) { view.keyUp(c); });
    bool running = true;
    while (running) {
        SDL_Event event;
        if (SDL_WaitEvent(&event) == 0) {
            std::fprintf(stderr, "hillscape: waiting for events failed: %s\n", SDL_GetError());
            break;
        }
        do {
            // handleEvent() stands first so that events queued behind a quit are still handled;
            // the second operand keeps a later event from setting running back to true.
            running = handleEvent(view, event) && running;
        } while (SDL_PollEvent(&event) != 0);
        reshapeIfResized(view);
        if (surface_->takeNeedsDisplay()) {
            const double began = FrameLog::now();
            view.drawRect();
            ++framesDrawn_;
            frameLog_.frame(framesDrawn_, began, FrameLog::now());
            heldKeys_->frameDrawn();
            runPanelActions();
            // A limit of 0 means none. With a limit of 3 the loop ends once framesDrawn_ reaches
            // 3.
            running = running && (frameLimit == 0 || framesDrawn_ < frameLimit);
        }
    }
    frameLog_.total(framesDrawn_);
}

// A click or key reaches the panel at once, each in an ImGui frame of its own: what it starts (a
// rebuild, say) runs now, and the next frame already shows it; a press and its release between two
// frames are two ImGui frames, so neither is lost.
void SdlHost::runPanelBeforeFrame() {
    movedSincePanelFrame_ = false;
    frameLog_.input(FrameLog::now());
    imgui_->newFrame();
    drawPanelContents();
    imgui_->endFrame();
    // Only after endFrame(), so that a long action does not run in the middle of an open ImGui
    // frame.
    runPanelActions();
}

void SdlHost::runPanelActions() {
    if (!afterFrame_) {
        return;
    }
    const double began = FrameLog::now();
    // The callback's result decides whether the run is logged, which keeps idle calls out of the
    // log.
    if (afterFrame_()) {
        frameLog_.actions(began, FrameLog::now());
    }
}

bool SdlHost::handleEvent(CocoaOpenGLView& view, const SDL_Event& event) {
    if (surface_->takeTimerTick(event)) {
        surface_->runTimerAction();
        return true;
    }
    // A drag's last step reaches the panel with the button still down, then the release.
    if (event.type == SDL_MOUSEBUTTONUP && movedSincePanelFrame_) {
        runPanelBeforeFrame();
    }
    imgui_->processEvent(event);
    // Stays set until the next panel frame, drawn or not. Two moves followed by a release
    // therefore cost one extra frame for the last position, then one for the release.
    movedSincePanelFrame_ = movedSincePanelFrame_ || event.type == SDL_MOUSEMOTION;
    // Before the view is asked, so that whether the panel wants the mouse is decided where the
    // press happened, not where the pointer was on the last frame.
    if (ImGuiLayer::IsClickOrKey(event)) {
        runPanelBeforeFrame();
    }
    switch (event.type) {
    case SDL_QUIT:
        return false;
    case SDL_DROPFILE:
        if (dropped_ && event.drop.file != nullptr) {
            dropped_(event.drop.file);
        }
        // SDL hands the name over to the application, so it is freed whether or not a callback
        // took it; freeing null does nothing.
        SDL_free(event.drop.file);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            surface_->setNeedsDisplay();
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        handleKey(event.key);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
        handleMouse(view, event);
        break;
    default:
        break;
    }
    return true;
}

// A key-up releases the character its key-down recorded, whatever modifiers changed in between.
std::optional<uint16_t> SdlHost::characterFor(const SDL_KeyboardEvent& key) {
    const auto held = heldCharacters_.find(key.keysym.sym);
    if (key.type == SDL_KEYUP && held != heldCharacters_.end()) {
        const uint16_t character = held->second;
        heldCharacters_.erase(held);
        return character;
    }
    const std::optional<uint16_t> character = CharacterForKey(key.keysym.sym, key.keysym.mod);
    if (key.type == SDL_KEYDOWN && character) {
        // Control+C records the control character. If Control is let go first, the key-up of C
        // still releases that character and not "c", which would leave the first one held.
        heldCharacters_[key.keysym.sym] = *character;
    }
    return character;
}

// A key pressed while the panel has the keyboard is not sent down to the view, but its key-up is,
// so the view can get a key-up with no key-down before it.
void SdlHost::handleKey(const SDL_KeyboardEvent& key) {
    const std::optional<uint16_t> character = characterFor(key);
    if (!character) {
        return;
    }
    if (key.type == SDL_KEYUP) {
        // Always: a key that went down in the view must not stay held when the panel took focus.
        heldKeys_->keyUp(*character);
    } else if (!imgui_->wantsKeyboard()) {
        heldKeys_->keyDown(*character);
    }
}

void SdlHost::handleMouse(CocoaOpenGLView& view, const SDL_Event& event) {
    MouseEvent mouse;
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        // A drag starts only with a left press inside the view that the panel does not want; the
        // later motion and release depend on dragging_ alone for that decision.
        if (event.button.button == SDL_BUTTON_LEFT && overView(event.button.x, event.button.y) &&
            !imgui_->wantsMouse()) {
            dragging_ = true;
            mouse.x = static_cast<float>(event.button.x);
            mouse.y = static_cast<float>(event.button.y);
            view.mouseDown(mouse);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        // The position is not tested, so a drag that ends over the panel or outside the window
        // still ends for the view.
        if (event.button.button == SDL_BUTTON_LEFT && dragging_) {
            dragging_ = false;
            mouse.x = static_cast<float>(event.button.x);
            mouse.y = static_cast<float>(event.button.y);
            view.mouseUp(mouse);
        }
        break;
    case SDL_MOUSEMOTION:
        if (dragging_ && (event.motion.state & SDL_BUTTON_LMASK) != 0) {
            mouse = {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y),
                     static_cast<float>(event.motion.xrel), static_cast<float>(event.motion.yrel)};
            view.mouseDragged(mouse);
        }
        break;
    case SDL_MOUSEWHEEL:
        if (overView(event.wheel.mouseX, event.wheel.mouseY) && !imgui_->wantsMouse()) {
            // A flipped wheel event carries negated amounts, and the factor undoes that: a
            // preciseY of 1.5 is passed on as -1.5.
            const float direction = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            mouse = {static_cast<float>(event.wheel.mouseX), static_cast<float>(event.wheel.mouseY),
                     direction * event.wheel.preciseX, direction * event.wheel.preciseY};
            view.scrollWheel(mouse);
        }
        break;
    default:
        break;
    }
}

void SdlHost::reshapeIfResized(CocoaOpenGLView& view) {
    const std::array<int, 2> size = surface_->drawableSize();
    if (size != reshapedSize_) {
        // Stored before the call, so one change of size leads to one reshape().
        reshapedSize_ = size;
        view.reshape();
        surface_->setNeedsDisplay();
    }
}

// Unlike runPanelBeforeFrame(), this runs no actions: run() does so once the frame has been drawn.
void SdlHost::drawPanel() {
    movedSincePanelFrame_ = false;
    imgui_->newFrame();
    drawPanelContents();
    imgui_->render();
}

void SdlHost::drawPanelContents() {
    if (drawPanel_) {
        int width = 0;
        int height = 0;
        // Window coordinates, the units of SDL's mouse events, which can differ from drawable
        // pixels on high-density displays. A width of 1200 with a panel of 300 puts the panel at x
        // = 900.
        SDL_GetWindowSize(surface_->window(), &width, &height);
        const int panelWidth = surface_->panelWidth();
        drawPanel_(static_cast<float>(width - panelWidth), static_cast<float>(panelWidth),
                   static_cast<float>(height));
    }
}

bool SdlHost::overView(int x, int y) const {
    const std::array<double, 2> view = surface_->bounds();
    // The far edges are excluded: a view 900 wide takes x from 0 to 899, and 900 lies outside it.
    return x >= 0 && y >= 0 && x < view[0] && y < view[1];
}
