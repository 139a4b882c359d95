// The camera keys: which held keys fly which way, and how far one frame moves.
#include "app/KeyFlight.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FlightCase {
    std::vector<std::string> keys;
    int forward;
    int right;
    int up;
    bool fast;
};

TEST(KeyFlight, ReadsTheHeldCameraKeys) {
    const FlightCase cases[] = {
        {{}, 0, 0, 0, false},
        {{"119"}, 1, 0, 0, false},                // w
        {{"87"}, 1, 0, 0, false},                 // W
        {{"63232"}, 1, 0, 0, false},              // Up
        {{"115"}, -1, 0, 0, false},               // s
        {{"63233"}, -1, 0, 0, false},             // Down
        {{"100"}, 0, 1, 0, false},                // d
        {{"63235"}, 0, 1, 0, false},              // Right
        {{"97"}, 0, -1, 0, false},                // a
        {{"63234"}, 0, -1, 0, false},             // Left
        {{"101"}, 0, 0, 1, false},                // e
        {{"113"}, 0, 0, -1, false},               // q
        {{"119", "115"}, 0, 0, 0, false},         // opposite keys cancel
        {{"119", "119", "119"}, 1, 0, 0, false},  // key repeat adds nothing
        {{"63488", "119", "97"}, 1, -1, 0, true}, // Shift, w, a
        {{"63488"}, 0, 0, 0, true},
        {{"63238", "120", "19"}, 0, 0, 0, false}, // F3, x, Ctrl+S move nothing
    };
    for (const FlightCase& c : cases) {
        const KeyFlight flight = KeyFlight::fromPressedKeys(c.keys);
        const std::string keys = testing::PrintToString(c.keys);
        EXPECT_EQ(flight.forward, c.forward) << keys;
        EXPECT_EQ(flight.right, c.right) << keys;
        EXPECT_EQ(flight.up, c.up) << keys;
        EXPECT_EQ(flight.fast, c.fast) << keys;
    }
}

TEST(KeyFlight, ForwardFollowsTheLookSidewaysStaysLevelUpIsTheWorldsUp) {
    const vector3f look = glm::normalize(vector3f(-1.0f, -1.0f, 0.0f)); // the start pose's direction
    KeyFlight flight;
    EXPECT_EQ(flight.movement(look, 2.0f), vector3f(0.0f));
    flight.forward = 1;
    const vector3f forward = flight.movement(look, 2.0f);
    EXPECT_NEAR(forward.x, -1.41421f, 1e-4f);
    EXPECT_NEAR(forward.y, -1.41421f, 1e-4f);
    flight = KeyFlight{};
    flight.right = 1;
    const vector3f right = flight.movement(look, 2.0f);
    EXPECT_NEAR(right.x, 0.0f, 1e-6f);
    EXPECT_NEAR(right.y, 0.0f, 1e-6f);
    EXPECT_NEAR(right.z, -2.0f, 1e-5f); // looking along -x, the right hand points along -z
    flight = KeyFlight{};
    flight.up = -1;
    flight.fast = true;
    EXPECT_EQ(flight.movement(look, 2.0f), vector3f(0.0f, -10.0f, 0.0f));
    flight = KeyFlight{};
    flight.right = 1;
    EXPECT_EQ(flight.movement(vector3f(0.0f, -1.0f, 0.0f), 2.0f), vector3f(0.0f)); // straight down
}

} // namespace
