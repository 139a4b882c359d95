#pragma once
// SDL key codes to the UTF-16 code unit the render view records in pressedKeys: printable keys
// give their character, function and navigation keys the private-use codes F1 = 0xF704 ...
#include <SDL_keyboard.h>
#include <SDL_keycode.h>

#include <cstdint>
#include <optional>

// Nothing for keys without a character and for modifiers other than Shift, which gets a code of
// its own. With Control held a letter gives its control character.
std::optional<uint16_t> CharacterForKey(SDL_Keycode key, Uint16 modifiers = KMOD_NONE);
