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
    std::ofstream(partial, std::ios::binary | std::ios::trunc) << text_;
    std::rename(partial.c_str(), path.c_str());
}

std::vector<std::pair<std::string, std::string>> PanelLayout::overlappingTexts(const std::string& layout) {
    struct Text {
        std::string line;
        float left, top, right, bottom;
    };
    std::vector<Text> texts;
    std::istringstream lines(layout);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        Text text{line, 0, 0, 0, 0};
        if (fields >> name >> text.left >> text.top >> text.right >> text.bottom && name == "text") {
            texts.push_back(text);
        }
    }
    std::vector<std::pair<std::string, std::string>> overlaps;
    for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const Text& a = texts[i];
            const Text& b = texts[j];
            if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) {
                overlaps.emplace_back(a.line, b.line);
            }
        }
    }
    return overlaps;
}
