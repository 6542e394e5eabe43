// RepeatMemory: the menus' repeat rule. A button combination equal to the last
// accepted one is accepted again only after 150 ms, so a held button repeats
// at that pace; a cleared memory accepts the next press at once.
#pragma once
#include <cstdint>

struct RepeatMemory {
  static constexpr uint32_t DELAY_US = 150000;

  bool valid = false;
  uint32_t buttons = 0;  // the last accepted combination
  uint32_t time = 0;     // when it was accepted, in microseconds

  // Whether this combination, read at time now, counts; an accepted one is remembered.
  bool accept(uint32_t pressed, uint32_t now) {
    if (valid && pressed == buttons && now - time <= DELAY_US) return false;
    valid = true;
    buttons = pressed;
    time = now;
    return true;
  }
  void clear() { *this = RepeatMemory{}; }
};
