/*
 * Maps a key by trying the special cases first and the general rule for printable keys last.
 */
#include "host/KeyCodes.h"

#include "engine/KeyCharacters.h"

#include <array>
#include <utility>

namespace {

constexpr uint16_t kF1FunctionKey = 0xF704;

constexpr std::array<std::pair<SDL_Keycode, uint16_t>, 14> kSpecialKeys{{
    {SDLK_RETURN, 13},
    {SDLK_TAB, 9},
    {SDLK_ESCAPE, 27},
    {SDLK_BACKSPACE, 127}, // the key labelled Delete on a Mac keyboard
    {SDLK_UP, 0xF700},
    {SDLK_DOWN, 0xF701},
    {SDLK_LEFT, 0xF702},
    {SDLK_RIGHT, 0xF703},
    {SDLK_INSERT, 0xF727},
    {SDLK_DELETE, 0xF728},
    {SDLK_HOME, 0xF729},
    {SDLK_END, 0xF72B},
    {SDLK_PAGEUP, 0xF72C},
    {SDLK_PAGEDOWN, 0xF72D},
}};

} // namespace

std::optional<uint16_t> CharacterForKey(SDL_Keycode key, Uint16 modifiers) {
    if (key == SDLK_LSHIFT || key == SDLK_RSHIFT) {
        return KeyCharacters::kShift;
    }
    // Comparing with lower-case letters is enough, as SDL's key codes for letters do not change
    // with Shift. For the same reason Shift+A without Control gives "a".
    if ((modifiers & KMOD_CTRL) != 0 && key >= SDLK_a && key <= SDLK_z) {
        return KeyCharacters::ControlCharacter(static_cast<char>(key));
    }
    for (const auto& [sdlKey, character] : kSpecialKeys) {
        if (key == sdlKey) {
            return character;
        }
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        // SDL numbers F1 to F12 consecutively, so F3 gives 0xF704 + 2 = 0xF706.
        return static_cast<uint16_t>(kF1FunctionKey + (key - SDLK_F1));
    }
    // Other keys that type a character carry its code point (beyond ASCII on other layouts).
    const bool character = (key & SDLK_SCANCODE_MASK) == 0 && key >= SDLK_SPACE && key != SDLK_DELETE;
    // The result is a single UTF-16 unit, so code points above 0xFFFF, which need two, and the
    // surrogate range are refused.
    if (character && key <= 0xFFFF && (key < 0xD800 || key > 0xDFFF)) {
        return static_cast<uint16_t>(key);
    }
    return std::nullopt;
}
