// Buttons: the handheld's buttons as a bit mask with a microsecond time stamp,
// read from the key events one event at a time. Every menu reads its buttons here.
#pragma once
#include <cstdint>

enum ButtonBit : uint32_t {
  BUTTON_UP = 0x0001,
  BUTTON_RIGHT = 0x0002,
  BUTTON_DOWN = 0x0004,
  BUTTON_LEFT = 0x0008,
  BUTTON_X = 0x0010,
  BUTTON_A = 0x0020,
  BUTTON_B = 0x0040,
  BUTTON_Y = 0x0080,
  BUTTON_SELECT = 0x0100,
  BUTTON_START = 0x0200,
  BUTTON_LTRIGGER = 0x0400,
  BUTTON_RTRIGGER = 0x0800,
  BUTTON_JOY_FIRE = 0x1000,
};

struct ButtonState {
  uint32_t mask = 0;  // ButtonBit values of the inputs that are down
  uint32_t time = 0;  // tick count x 1000, wrapping modulo 2^32
};

// Takes at most one pending event; true when any button is down.
bool buttons_read(ButtonState& state);
// Reads until a button is down, sleeping 100 ms after each empty reading.
void buttons_wait_press(ButtonState& state);
// Reads until the low 16 bits of the mask are clear.
void buttons_wait_release();
// Both waits also end as soon as the program is asked to quit.

// Forgets every held key (tests, and a fresh start).
void buttons_reset();

// The window's close button, SIGINT and SIGTERM reach the program as the
// library's quit event, which the readings above take; a screen that ends the
// program asks the same way. Once asked, every wait returns at once, every
// screen leaves and the main loop ends the program.
void quit_request();
bool quit_requested();
// Forgets the request (tests).
void quit_forget();
