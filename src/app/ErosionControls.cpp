/*
 * Draws the erosion section with ImGui widgets that write straight into the caller's settings and
 * overlay, and returns one action for the frame. The amounts report a change only in the frame
 * their edit ends, the checkboxes at once, and all these reports are gathered into one flag that
 * asks for a new erosion. Apply and Cancel are drawn after that and replace the request when
 * pressed. The caller has to act on the result, as nothing here starts or stops a run.
 */
#include "app/ErosionControls.h"

#include "app/DelayedTooltip.h"
#include "app/PanelText.h"
#include "engine/StringFormat.h"

#include <imgui.h>

#include <array>
#include <string>

namespace {

void Help(const char* text) {
    DelayedTooltip(text);
}

// A change counts once the slider is let go (or the typed value entered), so that a drag does not
// start a rebuild on every frame. The value stands beside the label, clear of the grab.
// A value of this many decimals, followed by its unit.
struct Shown {
    // Digits after the point, passed as the precision of the number format.
    int decimals;
    // Appended with nothing between, so a unit brings its own space: 45 with 0 decimals and " deg"
    // reads "45 deg".
    const char* unit = "";
};

// The value follows the drag in every frame; only the return waits for the end of the edit.
bool FloatControl(const char* label, float& value, const ControlRange& range, Shown shown, const char* help) {
    LabelWithValue(label, FormatString("%.*f%s", shown.decimals, static_cast<double>(value), shown.unit));
    // Text after ## is not drawn but still identifies the widget, so labels have to differ from
    // one another.
    const std::string id = std::string("##erosion ") + label;
    // The empty format leaves no number on the slider, and AlwaysClamp holds typed values to the
    // range as well.
    ImGui::SliderFloat(id.c_str(), &value, range.min, range.max, "", ImGuiSliderFlags_AlwaysClamp);
    Help(help);
    // Asks about the last item submitted, so no other widget may come between the slider and this
    // line.
    return ImGui::IsItemDeactivatedAfterEdit();
}

bool StepsControl(int& steps) {
    LabelWithValue("Amount (time steps)", std::to_string(steps));
    // The logarithmic scale gives small step counts more of the slider's travel.
    ImGui::SliderInt("##erosion steps", &steps, int(kErosionStepsRange.min), int(kErosionStepsRange.max), "",
                     ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_Logarithmic);
    Help("How long the rain falls and the slopes settle: more steps carve deeper valleys.");
    return ImGui::IsItemDeactivatedAfterEdit();
}

// The enum's values serve as indices into the names, so both have to keep the same order.
void OverlayChoice(TerrainOverlay& overlay, bool drainageMasks) {
    constexpr std::array<const char*, 5> kChoices{"Heights", "Water flow", "Deposition", "Channels", "Wear"};
    int choice = static_cast<int>(overlay);
    ImGui::TextUnformatted("Overlay shows");
    // Channels and Wear stand last, so a shorter count is enough to leave them out.
    const int choices = drainageMasks ? 5 : 3;
    if (ImGui::Combo("##overlay shows", &choice, kChoices.data(), choices)) {
        overlay = static_cast<TerrainOverlay>(choice);
    }
    Help("What \"Show height map\" draws in the corner: the heights, where water flowed, or where "
         "sediment settled (bright) and was carried off (dark); after the drainage also its channels and "
         "where it wore the ground away.");
}

} // namespace

ErosionAction DrawErosionControls(ErosionSettings& settings, const ErosionState& state,
                                  TerrainOverlay& overlay) {
    bool changed = ImGui::Checkbox("Hydraulic", &settings.hydraulic);
    Help("Rain runs downhill, dissolves the ground where it flows fast and steep, and drops it where it "
         "slows.");
    ImGui::SameLine();
    // The |= runs its right side even when changed is already true; a short-circuiting || would
    // leave the later widgets undrawn in that frame.
    changed |= ImGui::Checkbox("Thermal", &settings.thermal);
    Help("Ground on slopes steeper than the talus angle slides down to its lower neighbours.");
    ImGui::SameLine();
    changed |= ImGui::Checkbox("Drainage", &settings.drainage);
    Help("Water runs down to the edges or the sea along a network of streams; the larger the area a stream "
         "drains, the faster it cuts its valley, and the sediment settles in lakes and where the water "
         "slows.");
    // With no part on, the amounts have nothing to act on and are greyed out.
    ImGui::BeginDisabled(!settings.hydraulic && !settings.thermal && !settings.drainage);
    changed |= StepsControl(settings.steps);
    changed |= FloatControl("Rain", settings.rain, kRainRange, {4},
                            "Water that falls on every cell in each time step, in map heights.");
    changed |= FloatControl("Strength", settings.strength, kStrengthRange, {2},
                            "How readily water dissolves and drops the ground, and how fast slopes slide.");
    changed |= FloatControl("Talus angle", settings.talusDegrees, kTalusRange, {0, " deg"},
                            "The steepest slope that stays put, as seen at the start height scale of 60.");
    // Nested in the block above: with only Hydraulic on, the amounts above can be edited while
    // these two stay grey. Each BeginDisabled needs its own EndDisabled.
    ImGui::BeginDisabled(!settings.drainage);
    changed |= FloatControl("Uplift", settings.uplift, kUpliftRange, {5},
                            "How much the ground rises under the streams in each time step, in map heights: "
                            "the streams cut against it.");
    changed |= FloatControl("Area exponent", settings.areaExponent, kAreaExponentRange, {2},
                            "How much faster a stream cuts as the area it drains grows: higher makes deeper "
                            "rivers and gentler hills.");
    ImGui::EndDisabled();
    ImGui::EndDisabled();
    // Unticking the last part is a change too, so erode can be returned with all three parts off.
    ErosionAction action = changed ? ErosionAction::erode : ErosionAction::none;
    const std::string status =
        ErosionStatusText(state.shown, state.running ? std::optional<float>(state.progress) : std::nullopt);
    // Passed as an argument, not as the format, because the text can hold a percent sign.
    ImGui::TextWrapped("%s", status.c_str()); // all three parts and their steps need two lines
    Help("What the map on screen is: as subdivision made it, eroded, or eroding (shown every few steps).");
    if (state.running) {
        ImGui::ProgressBar(state.progress, ImVec2(-1.0f, 0.0f));
        if (ImGui::Button("Apply")) {
            action = ErosionAction::apply;
        }
        Help("Stops the erosion and keeps the terrain as it is now.");
        ImGui::SameLine();
        if (ImGui::Button("Cancel")) {
            action = ErosionAction::cancel;
        }
        Help("Stops the erosion and brings back the terrain that was on screen before it.");
    }
    ImGui::BeginDisabled(!state.hasMasks);
    OverlayChoice(overlay, state.hasDrainageMasks);
    ImGui::EndDisabled();
    return action;
}
