/*
 * Finds a colour ramp in shader text with two regular expressions and draws it as a column of
 * swatches with height ranges. The parse puts the base colour first and the blended stops after it
 * in source order. The drawing relies on that order: it words the first entry as "below", the last
 * as "and above", and ends each one between where the next begins to blend in.
 */
#include "app/HeightColourLegend.h"

#include <imgui.h>

#include <regex>

namespace {

std::array<float, 3> Colour(const std::string& r, const std::string& g, const std::string& b) {
    return {std::stof(r), std::stof(g), std::stof(b)};
}

} // namespace

std::optional<std::vector<RampStop>> HeightColourLegend::rampFromShader(const std::string& source) {
    // Digits and dots with optional spaces around them; a sign, an exponent or an f suffix makes
    // the whole expression miss.
    const std::string number = R"(\s*([0-9.]+)\s*)";
    const std::regex base("vec3 colour = vec3\\(" + number + "," + number + "," + number + "\\);");
    const std::regex stop("mix\\(colour, vec3\\(" + number + "," + number + "," + number +
                          "\\), smoothstep\\(" + number + "," + number + ", height\\)\\)");
    std::smatch match;
    if (!std::regex_search(source, match, base)) {
        return std::nullopt;
    }
    std::vector<RampStop> ramp{{Colour(match[1], match[2], match[3]), 0.0f, 0.0f}};
    for (auto it = std::sregex_iterator(source.begin(), source.end(), stop); it != std::sregex_iterator();
         ++it) {
        const std::smatch& m = *it;
        ramp.push_back({Colour(m[1], m[2], m[3]), std::stof(m[4]), std::stof(m[5])});
    }
    // A base alone has no height to end at, and the line below needs ramp[1].
    if (ramp.size() < 2) {
        return std::nullopt;
    }
    // The base ends where the first blend starts: with smoothstep(0.2, 0.3, height) first, both
    // its heights become 0.2 and its row reads "below 0.20".
    ramp.front().from = ramp.front().to = ramp[1].from;
    return ramp;
}

void HeightColourLegend::draw(float viewHeight, float heightScale) const {
    // The pivot (0, 1) pins the window's lower-left corner, so more rows make it grow upwards.
    ImGui::SetNextWindowPos(ImVec2(12.0f, viewHeight - 12.0f), ImGuiCond_Always, ImVec2(0.0f, 1.0f));
    ImGui::SetNextWindowBgAlpha(0.8f);
    ImGui::Begin("Height colours", nullptr,
                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoCollapse);
    ImGui::TextDisabled("map height (x %.0f scene units)", static_cast<double>(heightScale));
    // Testing before decrementing lets the unsigned index reach 0 without wrapping, and an empty
    // ramp draws no rows.
    for (size_t i = ramp_.size(); i-- > 0;) { // highest first
        const RampStop& s = ramp_[i];
        ImGui::ColorButton("##colour", ImVec4(s.colour[0], s.colour[1], s.colour[2], 1.0f),
                           ImGuiColorEditFlags_NoTooltip, ImVec2(14.0f, 14.0f));
        ImGui::SameLine();
        if (i == 0) {
            ImGui::Text("below %.2f", static_cast<double>(s.from));
        } else if (i + 1 == ramp_.size()) {
            ImGui::Text("%.2f and above (from %.2f)", static_cast<double>(s.to), static_cast<double>(s.from));
        } else {
            // With stops blending over 0.2 to 0.3 and 0.6 to 0.7, the first of them reads "0.30 to
            // 0.60 (from 0.20)".
            ImGui::Text("%.2f to %.2f (from %.2f)", static_cast<double>(s.to),
                        static_cast<double>(ramp_[i + 1].from), static_cast<double>(s.from));
        }
    }
    ImGui::End();
}
