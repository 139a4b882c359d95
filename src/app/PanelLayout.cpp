#include "app/PanelLayout.h"

#include "engine/StringFormat.h"

#include <cstdio>
#include <fstream>

void PanelLayout::place(const std::string& name, float left, float top, float right, float bottom) {
    text_ += FormatString("%s %.0f %.0f %.0f %.0f\n", name.c_str(), static_cast<double>(left),
                          static_cast<double>(top), static_cast<double>(right), static_cast<double>(bottom));
}

void PanelLayout::writeTo(const std::string& path) const {
    const std::string partial = path + ".partial";
    std::ofstream(partial, std::ios::binary | std::ios::trunc) << text_;
    std::rename(partial.c_str(), path.c_str());
}
