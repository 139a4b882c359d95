/*
 * Formats printf-style text in two passes, one to measure and one to write, and escapes text for
 * single-line output. PrintableName and OneLine share the escaping but differ in what they pass to
 * it: the first quotes a whole name when needed, the second replaces only control characters.
 */
#include "engine/StringFormat.h"

#include <algorithm>
#include <cstdio>

std::string FormatStringV(const char* format, va_list arguments) {
    va_list measure;
    // vsnprintf uses up its argument list, so measuring works on a copy and leaves the original
    // for the second pass.
    va_copy(measure, arguments);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A negative length reports a formatting error; it gives an empty string, just as empty output
    // does.
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<size_t>(length), '\0');
    // The extra byte is for the terminator, which lands on the string's own closing '\0'.
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    return text;
}

std::string FormatString(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatStringV(format, arguments);
    va_end(arguments);
    return text;
}

namespace {

bool IsControl(unsigned char c) {
    // Bytes from 0x80 up don't count as control characters, so UTF-8 text passes unchanged.
    return c < 0x20 || c == 0x7f;
}

void AppendEscaped(std::string& text, unsigned char c) {
    switch (c) {
    case '\n':
        text += "\\n";
        return;
    case '\t':
        text += "\\t";
        return;
    case '\r':
        text += "\\r";
        return;
    case '"':
    case '\\':
        text += '\\';
        text += static_cast<char>(c);
        return;
    default:
        if (IsControl(c)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            text += hex;
        } else {
            text += static_cast<char>(c);
        }
    }
}

} // namespace

std::string PrintableName(const std::string& name) {
    const bool plain = std::none_of(name.begin(), name.end(), [](char c) {
        // A quote or backslash also forces quoting, so a"b is shown as "a\"b" and can't be
        // confused with the quoted form.
        return IsControl(static_cast<unsigned char>(c)) || c == '"' || c == '\\';
    });
    if (plain) {
        return name;
    }
    std::string quoted = "\"";
    for (char c : name) {
        AppendEscaped(quoted, static_cast<unsigned char>(c));
    }
    return quoted + "\"";
}

std::string OneLine(const std::string& text) {
    std::string line;
    for (char c : text) {
        if (IsControl(static_cast<unsigned char>(c))) {
            AppendEscaped(line, static_cast<unsigned char>(c));
        } else {
            line += c;
        }
    }
    return line;
}
