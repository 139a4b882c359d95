#pragma once
// Where the panel's controls lie in the window, by name, as "name left top right bottom" lines in
// pixels. Scripts that drive the real viewer read it instead of guessing offsets. Every text drawn is
// listed under the name "text", the frame each slider's grab moves in under "grab", and what is left
// of a glyph cut short by a frame or the panel's side under "cut".
#include <string>
#include <utility>
#include <vector>

class PanelLayout {
  public:
    // Starts a new frame's layout.
    void clear() { text_.clear(); }
    void place(const std::string& name, float left, float top, float right, float bottom);
    const std::string& text() const { return text_; }
    // Replaces the file with this layout in one step, so a reader never sees half of it.
    void writeTo(const std::string& path) const;

    // Every two lines of a layout file's text whose rectangles share more than an edge: two texts, or a
    // text and a slider's grab, which would hide it.
    static std::vector<std::pair<std::string, std::string>> overlappingTexts(const std::string& layout);

  private:
    std::string text_;
};
