#pragma once
// printf-style formatting into a std::string, and names made safe to print on one line.
#include <cstdarg>
#include <string>

std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list arguments);

// A file name as one printed line shows it: as it is when it holds only printable characters and
// no quote or backslash; otherwise in double quotes with C escapes ("a\nb.png"), so a name cannot
// forge a line of output.
std::string PrintableName(const std::string& name);
// Text with every control character written as a C escape, so that it stays one line.
std::string OneLine(const std::string& text);
