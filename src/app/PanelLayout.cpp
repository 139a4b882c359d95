/*
 * Builds a text of one line per placed control, writes it out by way of a partial file, and reads
 * such text back to find rectangles that cover each other. place and overlappingTexts share the
 * line format, so a change to one needs the same change in the other.
 */
#include "app/PanelLayout.h"

#include "engine/StringFormat.h"

#include <cstdio>
#include <fstream>
#include <sstream>

void PanelLayout::place(const std::string& name, float left, float top, float right, float bottom) {
    text_ += FormatString("%s %.0f %.0f %.0f %.0f\n", name.c_str(), static_cast<double>(left),
                          static_cast<double>(top), static_cast<double>(right), static_cast<double>(bottom));
}

void PanelLayout::writeTo(const std::string& path) const {
    const std::string partial = path + ".partial";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is renamed.
    std::ofstream(partial, std::ios::binary | std::ios::trunc) << text_;
    std::rename(partial.c_str(), path.c_str());
}

std::vector<std::pair<std::string, std::string>> PanelLayout::overlappingTexts(const std::string& layout) {
    struct Shape {
        std::string line;
        bool grab;
        float left, top, right, bottom;
    };
    std::vector<Shape> shapes;
    std::istringstream lines(layout);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        Shape shape{line, false, 0, 0, 0, 0};
        // Lines under other names, or without four readable numbers, are skipped.
        if (fields >> name >> shape.left >> shape.top >> shape.right >> shape.bottom &&
            (name == "text" || name == "grab")) {
            shape.grab = name == "grab";
            shapes.push_back(shape);
        }
    }
    std::vector<std::pair<std::string, std::string>> overlaps;
    for (size_t i = 0; i < shapes.size(); ++i) {
        for (size_t j = i + 1; j < shapes.size(); ++j) {
            const Shape& a = shapes[i];
            const Shape& b = shapes[j];
            // The comparisons are strict, so a right side at 10 and a left side at 10 do not
            // overlap. Two grabs are not paired.
            if (!(a.grab && b.grab) && a.left < b.right && b.left < a.right && a.top < b.bottom &&
                b.top < a.bottom) {
                overlaps.emplace_back(a.line, b.line);
            }
        }
    }
    return overlaps;
}
