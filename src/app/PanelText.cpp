/*
 * Measures text in ImGui's current font to put a value at the end of its label's line, or to
 * shorten a string to a width. ValueAtLineEnd must directly follow the item whose line it shares,
 * since it reads the last item's rectangle.
 */
#include "app/PanelText.h"

#include <imgui.h>

#include <vector>

void ValueAtLineEnd(const std::string& value, float lineStart, float width) {
    const float valueX = lineStart + width - ImGui::CalcTextSize(value.c_str()).x;
    // The item's right edge is in screen pixels, so the window's position is taken off before it
    // is compared with valueX.
    if (ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + ImGui::GetStyle().ItemSpacing.x <= valueX) {
        ImGui::SameLine(valueX);
    } else {
        ImGui::SetCursorPosX(valueX);
    }
    ImGui::TextUnformatted(value.c_str());
}

void LabelWithValue(const char* label, const std::string& value, float width) {
    // Read before the label is drawn, because drawing it moves the cursor.
    const float lineStart = ImGui::GetCursorPosX();
    ImGui::TextUnformatted(label);
    ValueAtLineEnd(value, lineStart, width);
}

void LabelWithValue(const char* label, const std::string& value) {
    LabelWithValue(label, value, ImGui::GetContentRegionAvail().x);
}

std::string FittedText(const std::string& text, float width) {
    auto fits = [width](const std::string& shown) { return ImGui::CalcTextSize(shown.c_str()).x <= width; };
    if (fits(text)) {
        return text;
    }
    std::vector<size_t> letters; // where each letter starts
    for (size_t at = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
            letters.push_back(at);
        }
    }
    auto keeping = [&](size_t kept) {
        // An odd letter goes to the start: 5 kept of 10 gives letters 0 to 2, "...", then 8 and 9.
        const size_t head = letters[(kept + 1) / 2];
        const size_t tail = kept / 2 == 0 ? text.size() : letters[letters.size() - kept / 2];
        return text.substr(0, head) + "..." + text.substr(tail);
    };
    // The widths grow with the letters kept: the most that fit, by halving.
    size_t low = 0;
    // Keeping every letter is the full text, already found too wide.
    size_t high = letters.size() - 1;
    while (low < high) {
        // Rounded up so that low = middle makes progress: with low 3 and high 4, rounding down
        // would try 3 forever.
        const size_t middle = (low + high + 1) / 2;
        if (fits(keeping(middle))) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    // With low at 0 this is "..." alone, returned without a check of its width.
    return keeping(low);
}
