#pragma once
// Where the panel's controls lie in the window, by name, as "name left top right bottom" lines in
// pixels. Scripts that drive the real viewer read it instead of guessing offsets.
#include <string>

class PanelLayout {
  public:
    // Starts a new frame's layout.
    void clear() { text_.clear(); }
    void place(const std::string& name, float left, float top, float right, float bottom);
    const std::string& text() const { return text_; }
    // Replaces the file with this layout in one step, so a reader never sees half of it.
    void writeTo(const std::string& path) const;

  private:
    std::string text_;
};
