// Key events between frames, as the host hands them to the render view: one batch of events,
// then a frame, then possibly more.
#include "host/HeldKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct KeysCase {
    const char* name;
    std::string events;            // 'D'/'U' a down/up of key a, 'd'/'u' of key b, '|' a frame
    std::vector<std::string> held; // the view's keys at each frame, then at the end
};

void PrintTo(const KeysCase& c, std::ostream* out) {
    *out << c.name;
}

class HeldKeysTest : public testing::TestWithParam<KeysCase> {};

TEST_P(HeldKeysTest, TheViewHoldsWhatTheUserHolds) {
    std::string pressed; // the view's list: one letter per entry
    HeldKeys keys([&](uint16_t c) { pressed.push_back(static_cast<char>(c)); },
                  [&](uint16_t c) { std::erase(pressed, static_cast<char>(c)); });
    std::vector<std::string> seen;
    for (char event : std::string(GetParam().events)) {
        switch (event) {
        case 'D':
            keys.keyDown('a');
            break;
        case 'U':
            keys.keyUp('a');
            break;
        case 'd':
            keys.keyDown('b');
            break;
        case 'u':
            keys.keyUp('b');
            break;
        default:
            seen.push_back(pressed);
            keys.frameDrawn();
            break;
        }
    }
    seen.push_back(pressed);
    EXPECT_EQ(seen, GetParam().held);
}

INSTANTIATE_TEST_SUITE_P(Batches, HeldKeysTest,
                         testing::Values(KeysCase{"pressBetweenFramesReachesOneFrame", "DU|", {"a", ""}},
                                         KeysCase{"downUpDownStaysHeld", "DUD|", {"aa", "aa"}},
                                         KeysCase{"downUpDownUpReachesOneFrame", "DUDU|", {"aa", ""}},
                                         KeysCase{"heldOverFramesGoesAtOnce", "D||U", {"a", "a", ""}},
                                         KeysCase{"otherKeyUnaffected", "DdU||u", {"ab", "b", ""}},
                                         KeysCase{
                                             "releasedThenPressedInTheNextBatch", "DU|D|", {"a", "a", "a"}}),
                         [](const testing::TestParamInfo<KeysCase>& param) { return param.param.name; });

} // namespace
