/*
 * Checks the one-line status text against a table of applied erosions and running fractions, from
 * an uneroded map to a run in progress.
 */
#include "app/ErosionStatus.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The settings' own step count stays at its default, as the cases give the number of steps beside
// the settings.
ErosionSettings Parts(bool hydraulic, bool thermal, bool drainage = false) {
    ErosionSettings settings;
    settings.hydraulic = hydraulic;
    settings.thermal = thermal;
    settings.drainage = drainage;
    return settings;
}

TEST(ErosionStatus, SaysWhatTheMapOnScreenIs) {
    struct Case {
        std::optional<AppliedErosion> shown;
        std::optional<float> running;
        const char* text;
    };
    // A running fraction takes precedence over the applied erosion, even at 0.0, and its
    // percentage is cut down, not rounded: 0.359 gives 35.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, "not eroded"},
        {AppliedErosion{Parts(true, true), 40}, std::nullopt, "eroded: hydraulic + thermal, 40 steps"},
        {AppliedErosion{Parts(true, false), 1}, std::nullopt, "eroded: hydraulic, 1 step"},
        {AppliedErosion{Parts(false, true), 120}, std::nullopt, "eroded: thermal, 120 steps"},
        {AppliedErosion{Parts(false, false, true), 60}, std::nullopt, "eroded: drainage, 60 steps"},
        {AppliedErosion{Parts(true, true, true), 2}, std::nullopt,
         "eroded: hydraulic + thermal + drainage, 2 steps"},
        {std::nullopt, 0.359f, "eroding 35 %"},
        {AppliedErosion{Parts(true, true), 40}, 0.0f, "eroding 0 %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErosionStatusText(c.shown, c.running), c.text);
}

} // namespace
