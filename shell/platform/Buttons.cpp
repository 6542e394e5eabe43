#include "Buttons.h"

#include <SDL/SDL.h>

#include "KeyCodes.h"
#include "KeypadKeys.h"
#include "Pointer.h"
#include "Ticks.h"

namespace {

// Only inputs 0 to 14 can ever be reported; the JOY_ directions have no bit.
constexpr uint32_t REPORTED_BITS = 0x7FFF;
constexpr uint32_t WAIT_RELEASE_BITS = 0xFFFF;
constexpr uint32_t EMPTY_READING_SLEEP_MS = 100;

struct ButtonReader {
  uint32_t held = 0;   // bits of the keys down, as the key events told
  ButtonState last;    // the last computed reading
};
ButtonReader reader;
// Written from the reading only; a plain flag is enough for one thread.
bool quit_asked = false;

// The mouse sends many events a frame: all of them are taken at each reading,
// ahead of the one other event, so the queue never fills with motion.
void take_pointer_events() {
  constexpr int BATCH = 32;
  SDL_Event events[BATCH];
  SDL_PumpEvents();
  for (int count; (count = SDL_PeepEvents(events, BATCH, SDL_GETEVENT, SDL_MOUSEEVENTMASK)) > 0;)
    for (int k = 0; k < count; ++k) pointer_take_event(events[k]);
}

}  // namespace

bool buttons_read(ButtonState& state) {
  uint32_t now = ticks_now_ms() * 1000u;  // wraps modulo 2^32 by design
  SDL_Event event;
  take_pointer_events();
  // One event per reading: a burst of key events is absorbed over several readings.
  if (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) quit_asked = true;
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
      int input = handheld_input_of_key_code(platform_key_code(event.key.keysym));
      if (input >= 0) {
        if (event.type == SDL_KEYDOWN)
          reader.held |= 1u << input;
        else
          reader.held &= ~(1u << input);
      } else {
        keypad_keys_take_event(event);
      }
    }
    reader.last.mask = reader.held & REPORTED_BITS;
  }
  reader.last.time = now;
  state = reader.last;
  return state.mask != 0;
}

void buttons_wait_press(ButtonState& state) {
  while (!buttons_read(state) && !quit_asked) ticks_sleep_ms(EMPTY_READING_SLEEP_MS);
}

void buttons_wait_release() {
  ButtonState state;
  do {
    buttons_read(state);
  } while ((state.mask & WAIT_RELEASE_BITS) && !quit_asked);
}

void buttons_reset() {
  reader = ButtonReader{};
  keypad_keys_reset();
}

void quit_request() { quit_asked = true; }
bool quit_requested() { return quit_asked; }
void quit_forget() { quit_asked = false; }
