#pragma once
// Texts of the panel that belong to a control: a value shown at the end of its line, outside the
// slider it comes from, where the slider's grab would cover it; a name cut to the room it has.
#include <string>

// The value right-aligned at lineStart + width (window coordinates), after what the line holds so
// far, or on the next line when the two would run into each other.
void ValueAtLineEnd(const std::string& value, float lineStart, float width);
// A label at the cursor with its value at the end of the next width pixels.
void LabelWithValue(const char* label, const std::string& value, float width);
// The same across the whole width left on the line.
void LabelWithValue(const char* label, const std::string& value);
// The text when it fits in width pixels, else its start and end around "...", as much of both as
// fits; a letter of several bytes is never split.
std::string FittedText(const std::string& text, float width);
