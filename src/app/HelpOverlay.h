#pragma once
// The F1 overlay over the render view: every key and mouse action, and which debug modes of
// F3 to F6 are on.
class HelpOverlay {
  public:
    bool shown() const { return shown_; }
    void toggle() { shown_ = !shown_; }
    // Draws into the current ImGui frame at the top-left corner of the render view.
    void draw() const;

  private:
    bool shown_ = false;
};
