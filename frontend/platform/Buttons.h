// Buttons: the handheld's buttons as a bit mask with a microsecond time stamp,
// read from the key and gamepad events one event at a time. Every menu reads
// its buttons here. The same reading carries the window's events: a resize,
// the full-screen key (F11 or Alt+Enter) and the close button.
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

// What a physical keyboard typed besides printable characters.
constexpr int TYPED_BACKSPACE = 8;
constexpr int TYPED_NEW_LINE = 10;
constexpr int TYPED_DELETE = 127;

// The input index of a button's bit: bit k is input k.
inline int button_input(uint32_t button) { return button ? __builtin_ctz(button) : -1; }

struct ButtonState {
  uint32_t mask = 0;     // ButtonBit values of the inputs that are down
  uint32_t time = 0;     // tick count x 1000, wrapping modulo 2^32
  uint32_t pressed = 0;  // the bits this reading's event put down: a press, never a hold
  int typed = 0;         // this reading's typed character (Latin-1) or TYPED_ code; 0 for none
  int key = 0;           // the key (SDL's key symbol) this reading's event put down; 0 for none
  int pad_button = -1;   // the gamepad button this reading's event put down; -1 for none
  bool event = false;    // this reading took an event off the queue
  uint32_t play = 0;     // the desktop's play keys held (bit k: play key k, KeyCodes)
  uint32_t console = 0;  // the desktop's console switch keys held (bit k: switch key k, KeyCodes)
  // This reading's event was a press of the desktop's screenshot key, F12 (as
  // F11 is its full-screen key), unless the player gave F12 to something else.
  bool screenshot = false;
};

// Takes at most one pending event; true when any button is down.
bool buttons_read(ButtonState& state);
// Reads until the low 16 bits of the mask are clear, sleeping 10 ms after each
// reading that found no event.
void buttons_wait_release();
// Both waits also end as soon as the program is asked to quit.

// While on, the keys that type text (printable characters, Space, Backspace,
// Enter, Delete) type instead of pressing their buttons, and Shift, Ctrl and
// Alt are only modifiers; a text key pressed with Ctrl or Alt still presses
// its button. Off, a printable key that drives no button still types. Only
// the desktop build types: on the handheld text entry stays off.
void buttons_set_text_entry(bool on);
bool buttons_text_entry();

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
