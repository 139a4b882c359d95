/*
 * Turns the list of held keys into signed axes, and those axes with the look direction into a
 * displacement. No state is kept between calls, so releasing a key takes effect as soon as a new
 * list is read.
 */
#include "app/KeyFlight.h"

#include "engine/KeyCharacters.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kFastFactor = 5.0f;

// Keys are listed as the decimal text of their character code: 'w' is looked for as "119".
bool Held(const std::vector<std::string>& keys, uint16_t character) {
    return std::find(keys.begin(), keys.end(), std::to_string(character)) != keys.end();
}

// Held letter keys, in either case, or the arrow key.
bool HeldLetterOrArrow(const std::vector<std::string>& keys, char letter, uint16_t arrow) {
    // letter must be lower case: 'w' (119) gives 'W' (87). Both are tried because Shift, the fast
    // key, can turn the letter into a capital.
    return Held(keys, static_cast<uint16_t>(letter)) ||
           Held(keys, static_cast<uint16_t>(letter - 'a' + 'A')) || (arrow != 0 && Held(keys, arrow));
}

int Axis(bool positive, bool negative) {
    return (positive ? 1 : 0) - (negative ? 1 : 0);
}

} // namespace

KeyFlight KeyFlight::fromPressedKeys(const std::vector<std::string>& keys) {
    using namespace KeyCharacters;
    KeyFlight flight;
    flight.forward = Axis(HeldLetterOrArrow(keys, 'w', kUpArrow), HeldLetterOrArrow(keys, 's', kDownArrow));
    flight.right = Axis(HeldLetterOrArrow(keys, 'd', kRightArrow), HeldLetterOrArrow(keys, 'a', kLeftArrow));
    flight.up = Axis(HeldLetterOrArrow(keys, 'e', 0), HeldLetterOrArrow(keys, 'q', 0));
    flight.fast = Held(keys, kShift);
    return flight;
}

vector3f KeyFlight::movement(const vector3f& look, float step) const {
    const float distance = fast ? step * kFastFactor : step;
    // For look (0, 0, -1) this gives (1, 0, 0), the right-hand side. Its length shrinks as the
    // view tilts, to 0.5 at 60 degrees down, so it is scaled back to 1.
    vector3f sideways = glm::cross(look, vector3f(0.0f, 1.0f, 0.0f));
    const float length = glm::length(sideways);
    // Looking straight up or down there is no level sideways direction.
    sideways = length > 1e-6f ? sideways / length : vector3f(0.0f);
    return (look * static_cast<float>(forward) + sideways * static_cast<float>(right) +
            vector3f(0.0f, static_cast<float>(up), 0.0f)) *
           distance;
}
