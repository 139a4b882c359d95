#pragma once
// The host shell: SDL, the main window, ImGui and the event loop that feeds the render view with
// timer ticks, size changes, keys and mouse events, and draws the control panel on every frame.
#include "host/FileChooser.h"
#include "host/FrameLog.h"
#include "host/HeldKeys.h"
#include "host/ImGuiLayer.h"
#include "host/SdlSurface.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CocoaOpenGLView;

class SdlHost {
  public:
    // Draws the panel into the rectangle at the window's right edge (x, width, height in pixels).
    using PanelDrawer = std::function<void(float x, float width, float height)>;

    // SDL video and timers, the hidden main window with its context, ImGui; throws HostError.
    // frameLog: log frames, inputs and actions (FrameLog) and the number of frames drawn at the end.
    SdlHost(const WindowDescription& window, bool frameLog);
    ~SdlHost();
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    SdlSurface& surface() { return *surface_; }
    FileChooser& fileChooser() { return *fileChooser_; }
    // drawPanel runs inside each frame's ImGui frame, and in one more ImGui frame, not drawn, as soon
    // as clicks or keys arrive; afterFrame after each of them, outside any ImGui frame, where actions
    // may open modal UI of their own. It tells whether it ran any action.
    void setControlPanel(PanelDrawer drawPanel, std::function<bool()> afterFrame);
    // Receives the path of each file dropped onto the window.
    void setDropHandler(std::function<void(const std::string&)> dropped) { dropped_ = std::move(dropped); }
    // Handles events and draws frames until the user quits, or with a frameLimit above 0 until that
    // many frames are presented (the start-up benchmark).
    void run(CocoaOpenGLView& view, uint64_t frameLimit);

  private:
    // False once the user asked to quit.
    bool handleEvent(CocoaOpenGLView& view, const SDL_Event& event);
    std::optional<uint16_t> characterFor(const SDL_KeyboardEvent& key);
    void handleKey(const SDL_KeyboardEvent& key);
    void handleMouse(CocoaOpenGLView& view, const SDL_Event& event);
    void reshapeIfResized(CocoaOpenGLView& view);
    void runPanelBeforeFrame();
    void runPanelActions();
    void drawPanel();
    void drawPanelContents();
    bool overView(int x, int y) const;

    std::unique_ptr<SdlSurface> surface_;
    std::unique_ptr<ImGuiLayer> imgui_;
    std::unique_ptr<FileChooser> fileChooser_;
    PanelDrawer drawPanel_;
    std::function<bool()> afterFrame_;
    std::function<void(const std::string&)> dropped_;
    FrameLog frameLog_;
    std::array<int, 2> reshapedSize_{};
    bool dragging_ = false;              // a left-button drag that began in the render view
    bool movedSincePanelFrame_ = false;  // the pointer moved since ImGui last saw it
    std::unique_ptr<HeldKeys> heldKeys_; // made for the view that run() drives
    std::map<SDL_Keycode, uint16_t> heldCharacters_;
    uint64_t framesDrawn_ = 0;
};
