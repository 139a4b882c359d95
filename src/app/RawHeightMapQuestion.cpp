/*
 * Keeps a path and a layout between frames and draws them as a modal form for as long as the path
 * is set. ask fills both, the controls edit layout_ in place, and either button clears the path,
 * which ends the question. Only "Open" yields an answer.
 */
#include "app/RawHeightMapQuestion.h"

#include "app/CentredModal.h"
#include "terrain/WorldLimits.h"

#include <imgui.h>

#include <filesystem>
#include <utility>

namespace {
constexpr const char* kTitle = "Open a .r16 height map";

// Side 0 stands for a side worked out from the file's length.
std::string SideTitle(uint32_t side) {
    return side == 0 ? "From the file's length" : std::to_string(side) + " x " + std::to_string(side);
}
} // namespace

void RawHeightMapQuestion::ask(std::string path, const R16Layout& start) {
    path_ = std::move(path);
    layout_ = start;
}

void RawHeightMapQuestion::drawSide(const PlaceItem& place) {
    ImGui::SetNextItemWidth(220.0f);
    const bool open = ImGui::BeginCombo("Side", SideTitle(layout_.side).c_str());
    // Called before the early return, so the closed combo is placed as well.
    place("open.r16.side");
    if (!open) {
        return;
    }
    // The choices are 0, then kSmallestOpenedSide, doubled each time up to kMaxLargeHeightMapSize.
    for (uint32_t side = 0; side <= kMaxLargeHeightMapSize;
         side = side == 0 ? kSmallestOpenedSide : side * 2) {
        if (ImGui::Selectable(SideTitle(side).c_str(), side == layout_.side)) {
            layout_.side = side;
        }
        place("open.r16.side." + std::to_string(side));
    }
    // ImGui wants EndCombo only after a BeginCombo that returned true.
    ImGui::EndCombo();
}

std::optional<RawHeightMapQuestion::Answer> RawHeightMapQuestion::draw(const PlaceItem& place) {
    if (!path_) {
        return std::nullopt;
    }
    if (!BeginCentredModal(kTitle)) {
        return std::nullopt;
    }
    ImGui::TextUnformatted(std::filesystem::path(*path_).filename().c_str());
    drawSide(place);
    ImGui::SetNextItemWidth(220.0f);
    ImGui::InputFloat("Height of 0", &layout_.range.min, 0.0f, 0.0f, "%g");
    place("open.r16.low");
    ImGui::SetNextItemWidth(220.0f);
    ImGui::InputFloat("Height of 65535", &layout_.range.max, 0.0f, 0.0f, "%g");
    place("open.r16.high");
    const bool open = ImGui::Button("Open");
    place("open.r16.open");
    ImGui::SameLine();
    const bool cancel = ImGui::Button("Cancel");
    place("open.r16.cancel");
    std::optional<Answer> answer;
    if (open) {
        // The path is copied into the answer before path_ is reset below.
        answer = Answer{*path_, layout_};
    }
    if (open || cancel) {
        path_.reset();
        ImGui::CloseCurrentPopup();
    }
    // Reached in the closing frame too: CloseCurrentPopup does not replace EndPopup.
    ImGui::EndPopup();
    return answer;
}
