#pragma once
// SDL key codes to the UTF-16 code unit the render view records in pressedKeys: printable keys
// give their character, function and navigation keys the private-use codes F1 = 0xF704 ...
#include <SDL_keycode.h>

#include <cstdint>
#include <optional>

// Nothing for modifiers and keys without a character.
std::optional<uint16_t> CharacterForKey(SDL_Keycode key);
