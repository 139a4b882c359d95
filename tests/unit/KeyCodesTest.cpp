// The characters the render view records for SDL keys: the debug toggles look for F3 to F6.
#include "host/KeyCodes.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// An empty character means the key must give no code at all, which is different from a code of 0.
struct KeyCase {
    SDL_Keycode key;
    std::optional<uint16_t> character;
};

class KeyCodesTest : public testing::TestWithParam<KeyCase> {};

// No modifiers are passed here, so these rows also fix what the function gives when the argument
// is left out.
TEST_P(KeyCodesTest, GivesTheCharacterCodeUnit) {
    EXPECT_EQ(CharacterForKey(GetParam().key), GetParam().character) << "SDL key " << GetParam().key;
}

// The modifiers are SDL's bit mask of what is held during the event, separate from the key that
// caused it.
struct ModifiedKeyCase {
    SDL_Keycode key;
    Uint16 modifiers;
    std::optional<uint16_t> character;
};

class ModifiedKeyCodesTest : public testing::TestWithParam<ModifiedKeyCase> {};

// Shift has a code of its own and changes no other key; Control turns letters into control characters.
TEST_P(ModifiedKeyCodesTest, GivesTheCharacterCodeUnit) {
    EXPECT_EQ(CharacterForKey(GetParam().key, GetParam().modifiers), GetParam().character)
        << "SDL key " << GetParam().key << " with modifiers " << GetParam().modifiers;
}

// Control takes 96 off a lower-case letter: s is 115 and gives 19, z is 122 and gives 26. Left,
// right and both Control bits must all work, so the mask can't be compared with a single value.
// The right Shift row has no modifier set: its code comes from the key itself.
INSTANTIATE_TEST_SUITE_P(
    Modifiers, ModifiedKeyCodesTest,
    testing::Values(ModifiedKeyCase{SDLK_LSHIFT, KMOD_LSHIFT, 0xF800},
                    ModifiedKeyCase{SDLK_RSHIFT, KMOD_NONE, 0xF800},
                    ModifiedKeyCase{SDLK_w, KMOD_LSHIFT, 119}, ModifiedKeyCase{SDLK_s, KMOD_LCTRL, 19},
                    ModifiedKeyCase{SDLK_e, KMOD_RCTRL, 5},
                    ModifiedKeyCase{SDLK_a, KMOD_CTRL | KMOD_SHIFT, 1},
                    ModifiedKeyCase{SDLK_z, KMOD_LCTRL, 26}, ModifiedKeyCase{SDLK_1, KMOD_LCTRL, 49},
                    ModifiedKeyCase{SDLK_F12, KMOD_LCTRL, 0xF70F}, ModifiedKeyCase{SDLK_s, KMOD_LALT, 115}));

// A plain cast of the key code would fail here. SDL's Backspace is 8 but must give 127, while
// SDL's Delete is 127 and must give 0xF728. Arrows and function keys have SDL codes beyond 16
// bits, so they need a mapping: F1 to F12 run on from 0xF704, which puts F12 at 0xF704 + 11 =
// 0xF70F. The run stops there, and End does not directly follow Home.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyCodesTest,
    testing::Values(KeyCase{SDLK_a, 97}, KeyCase{SDLK_z, 122}, KeyCase{SDLK_0, 48}, KeyCase{SDLK_SPACE, 32},
                    KeyCase{SDLK_BACKQUOTE, 96}, KeyCase{static_cast<SDL_Keycode>('~'), 126},
                    KeyCase{static_cast<SDL_Keycode>(0xE4), 0xE4}, // a-umlaut on a German layout
                    KeyCase{SDLK_RETURN, 13}, KeyCase{SDLK_TAB, 9}, KeyCase{SDLK_ESCAPE, 27},
                    KeyCase{SDLK_BACKSPACE, 127}, KeyCase{SDLK_F1, 0xF704}, KeyCase{SDLK_F3, 0xF706},
                    KeyCase{SDLK_F4, 0xF707}, KeyCase{SDLK_F5, 0xF708}, KeyCase{SDLK_F6, 0xF709},
                    KeyCase{SDLK_F12, 0xF70F}, KeyCase{SDLK_UP, 0xF700}, KeyCase{SDLK_DOWN, 0xF701},
                    KeyCase{SDLK_LEFT, 0xF702}, KeyCase{SDLK_RIGHT, 0xF703}, KeyCase{SDLK_INSERT, 0xF727},
                    KeyCase{SDLK_DELETE, 0xF728}, KeyCase{SDLK_HOME, 0xF729}, KeyCase{SDLK_END, 0xF72B},
                    KeyCase{SDLK_PAGEUP, 0xF72C}, KeyCase{SDLK_PAGEDOWN, 0xF72D},
                    // Modifiers and keys without a character are not recorded.
                    KeyCase{SDLK_RCTRL, std::nullopt}, KeyCase{SDLK_LGUI, std::nullopt},
                    KeyCase{SDLK_CAPSLOCK, std::nullopt}, KeyCase{SDLK_F13, std::nullopt},
                    KeyCase{SDLK_UNKNOWN, std::nullopt}, KeyCase{static_cast<SDL_Keycode>(1), std::nullopt},
                    KeyCase{static_cast<SDL_Keycode>(0xD800), std::nullopt},    // a lone surrogate
                    KeyCase{static_cast<SDL_Keycode>(0x1F600), std::nullopt})); // beyond 16 bits

} // namespace
