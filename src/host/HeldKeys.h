#pragma once
// Key events between two frames, on their way to the render view. A key that goes down and up
// before a frame is drawn still reaches that frame: its key-up waits until the frame is drawn. A
// key that goes down again before then is held, so the waiting key-up is dropped.
#include <cstdint>
#include <functional>
#include <vector>

class HeldKeys {
  public:
    using KeyAction = std::function<void(uint16_t character)>;
    HeldKeys(KeyAction keyDown, KeyAction keyUp) : keyDown_(std::move(keyDown)), keyUp_(std::move(keyUp)) {}

    void keyDown(uint16_t character);
    void keyUp(uint16_t character);
    // A frame was drawn: the key-ups that waited for it go through.
    void frameDrawn();

  private:
    KeyAction keyDown_;
    KeyAction keyUp_;
    std::vector<uint16_t> downSinceFrame_;
    std::vector<uint16_t> waitingKeyUps_;
};
