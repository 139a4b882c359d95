#pragma once
// What a .r16 file does not say itself, asked in a modal window when one is chosen to open: its side
// (from the file's length, or a power of two) and the heights of its values 0 and 65535. The
// answers start from the layout last used.
#include "terrain/HeightMapImport.h"

#include <functional>
#include <optional>
#include <string>

class RawHeightMapQuestion {
  public:
    struct Answer {
        std::string path;
        R16Layout layout;
    };
    // The controls are placed by name (open.r16.side, .side.N, .low, .high, .open, .cancel).
    using PlaceItem = std::function<void(const std::string& name)>;

    // Asks about the file at path from the next frame on.
    void ask(std::string path, const R16Layout& start);
    bool asking() const { return path_.has_value(); }
    // Draws the question while it is asked; the answer in the frame "Open" is pressed.
    std::optional<Answer> draw(const PlaceItem& place);

  private:
    void drawSide(const PlaceItem& place);

    std::optional<std::string> path_;
    R16Layout layout_;
};
