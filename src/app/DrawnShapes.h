#pragma once
// The texts and slider grabs an ImGui window has drawn so far, read back from its draw list: every
// glyph of the font, joined into runs along one line, and where each slider's grab can go (the
// frame around a plain rectangle in a grab's colour), each cut to what its clip rectangle lets
// through, and the glyphs a frame or the window's side cut short. A check of what a window shows
// then covers every text it draws, whichever widget drew it.
#include <imgui.h>
#include <imgui_internal.h>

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
    // What is left of each glyph whose ink is not all drawn (cut across, or at its top or bottom
    // elsewhere than at the window's clip, where scrolling brings the rest), and what the window
    // laid out past its side, where a text may be cut between two letters.
    std::vector<DrawnRect> cuts;
};

// The window's own draw list, read while it is the current window; the glyphs are the font's, the
// grab colours those of the current style, dimmed or not.
DrawnShapes ReadDrawnShapes(const ImGuiWindow& window, const ImFont& font);
