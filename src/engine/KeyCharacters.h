#pragma once
// Codes the render view records in pressedKeys for keys without a printable character: the
// platform's function-key codes, the code the host gives the Shift keys, and control characters.
#include <cstdint>

namespace KeyCharacters {
constexpr uint16_t kUpArrow = 0xF700;
constexpr uint16_t kDownArrow = 0xF701;
constexpr uint16_t kLeftArrow = 0xF702;
constexpr uint16_t kRightArrow = 0xF703;
constexpr uint16_t kF1 = 0xF704; // F2 = 0xF705 ... F12 = 0xF70F
constexpr uint16_t kF12 = 0xF70F;
// Shift alone types nothing; held, it speeds the camera keys up.
constexpr uint16_t kShift = 0xF800;
// Control with a letter types its control character: Ctrl+A = 1 ... Ctrl+Z = 26.
constexpr uint16_t ControlCharacter(char lowerCaseLetter) {
    return static_cast<uint16_t>(lowerCaseLetter - 'a' + 1);
}
} // namespace KeyCharacters
