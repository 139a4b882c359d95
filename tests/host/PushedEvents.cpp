/*
 * Fills in each event from a zeroed SDL_Event, so fields not set here, such as the window ID or a
 * motion's relative distance, stay 0. The pressed or released state follows from the event type.
 */
#include "PushedEvents.h"

SDL_Event KeyEvent(Uint32 type, SDL_Keycode key, Uint16 modifiers) {
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    // The scancode is looked up from the key in SDL's current layout, so both fields name the same
    // key.
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.mod = modifiers;
    return event;
}

SDL_Event TextEvent(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The event holds the text in a fixed array, so longer text is cut to fit with its terminator.
    SDL_strlcpy(event.text.text, text, sizeof event.text.text);
    return event;
}

SDL_Event ButtonEvent(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event DragEvent(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.state = SDL_BUTTON_LMASK;
    return event;
}
