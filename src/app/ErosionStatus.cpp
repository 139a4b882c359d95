/*
 * Puts the erosion's state into one line of text: a run in progress comes before the erosion
 * already shown, and neither gives the text for an untouched map.
 */
#include "app/ErosionStatus.h"

#include "engine/StringFormat.h"

#include <cmath>

std::string ErosionStatusText(const std::optional<AppliedErosion>& shown, std::optional<float> running) {
    if (running) {
        // Rounded down, so a share of 0.999 reads 99, not 100.
        return FormatString("eroding %d %%", static_cast<int>(std::floor(*running * 100.0f)));
    }
    if (!shown) {
        return "not eroded";
    }
    const ErosionSettings& settings = shown->settings;
    std::string parts;
    for (const auto& [on, name] :
         {std::pair{settings.hydraulic, "hydraulic"}, std::pair{settings.thermal, "thermal"},
          std::pair{settings.drainage, "drainage"}}) {
        if (on) {
            parts += (parts.empty() ? "" : " + ") + std::string(name);
        }
    }
    return FormatString("eroded: %s, %d %s", parts.c_str(), shown->steps,
                        shown->steps == 1 ? "step" : "steps");
}
