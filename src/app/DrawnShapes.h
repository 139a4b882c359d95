#pragma once
// The texts and slider grabs an ImGui window has drawn so far, read back from its draw list: every
// glyph of the font, joined into runs along one line, and where each slider's grab can go (the
// frame around a plain rectangle in a grab's colour), each cut to what its clip rectangle lets
// through. A check of what a window shows then
// covers every text it draws, whichever widget drew it.
#include <imgui.h>

#include <vector>

struct DrawnRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

struct DrawnShapes {
    std::vector<DrawnRect> texts;
    std::vector<DrawnRect> grabs; // the whole frame each grab moves in
};

// The glyphs are the font's, the grab colours those of the current style, dimmed or not.
DrawnShapes ReadDrawnShapes(const ImDrawList& list, const ImFont& font);
