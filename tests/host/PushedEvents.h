#pragma once
// SDL events as a user's input leaves them in the queue, for tests that push them before a frame.
#include <SDL.h>

SDL_Event KeyEvent(Uint32 type, SDL_Keycode key, Uint16 modifiers = KMOD_NONE);
SDL_Event TextEvent(const char* text);
// The left button pressed or released at (x, y).
SDL_Event ButtonEvent(Uint32 type, int x, int y);
// The pointer moved to (x, y) with the left button held.
SDL_Event DragEvent(int x, int y);
