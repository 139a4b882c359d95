/*
 * Passes key-downs on at once, and holds a key-up back only if its key went down since the last
 * drawn frame.
 */
#include "host/HeldKeys.h"

#include <algorithm>
#include <utility>

void HeldKeys::keyDown(uint16_t character) {
    std::erase(waitingKeyUps_, character);
    keyDown_(character); // key repeat arrives as further key-downs
    downSinceFrame_.push_back(character);
}

void HeldKeys::keyUp(uint16_t character) {
    if (std::find(downSinceFrame_.begin(), downSinceFrame_.end(), character) == downSinceFrame_.end()) {
        keyUp_(character);
    } else if (std::find(waitingKeyUps_.begin(), waitingKeyUps_.end(), character) == waitingKeyUps_.end()) {
        waitingKeyUps_.push_back(character);
    }
}

void HeldKeys::frameDrawn() {
    downSinceFrame_.clear();
    // The list is emptied before the calls, so a callback that adds to it cannot disturb this
    // loop.
    for (uint16_t character : std::exchange(waitingKeyUps_, {})) {
        keyUp_(character);
    }
}
