// KeyCodes: the platform layer between SDL's key and joystick events and the
// handheld's buttons. On the handheld the event's scancode is the Linux input
// key code of one of its keys; under X11 it is not, so the desktop build goes
// through the key symbol, by a table the player can change (the desktop key
// of each handheld button), and a gamepad's buttons through a second table.
#pragma once
#include <SDL/SDL.h>

#include <cstdint>

// The Linux input key codes of the handheld's keys.
enum LinuxKeyCode : int {
  LINUX_KEY_ESCAPE = 1,
  LINUX_KEY_BACKSPACE = 14,
  LINUX_KEY_TAB = 15,
  LINUX_KEY_ENTER = 28,
  LINUX_KEY_LEFTCTRL = 29,
  LINUX_KEY_LEFTSHIFT = 42,
  LINUX_KEY_LEFTALT = 56,
  LINUX_KEY_SPACE = 57,
  LINUX_KEY_UP = 103,
  LINUX_KEY_LEFT = 105,
  LINUX_KEY_RIGHT = 106,
  LINUX_KEY_DOWN = 108,
};

// The handheld inputs a key or a pad can drive: UP ... RTRIGGER.
constexpr int KEYED_INPUT_COUNT = 12;

// The Linux input key code of a key event, or -1 for a key the handheld lacks.
int platform_key_code(const SDL_keysym& key);

// The handheld input (0 to 11) driven by a Linux key code, or -1.
int handheld_input_of_key_code(int code);

// The handheld input (0 to 11) a key event drives, or -1: the scancode on
// the handheld, the desktop key table elsewhere.
int handheld_input_of_key(const SDL_keysym& key);

// True in the handheld build, where the scancode is the key code; the desktop
// build goes through the key symbol instead.
bool platform_key_uses_scancode();

// The desktop key of each handheld input, changeable; the defaults are the
// keys laid out like the handheld's (arrows, Space, Ctrl, Alt, Shift, Escape,
// Enter, Tab, Backspace).
SDLKey desktop_key(int input);
void desktop_key_set(int input, int key_code);  // a code that is no key is ignored
void desktop_keys_reset();

// The gamepad button (SDL's index) of each handheld input, or -1 for none;
// the directions come from the hat or the first stick and have none.
constexpr int PAD_BUTTON_COUNT = 32;  // buttons past this are not read
int pad_button(int input);
void pad_button_set(int input, int button);
void pad_buttons_reset();
// The handheld input a pad button drives, or -1.
int handheld_input_of_pad_button(int button);

// The name every hint and prompt gives a handheld input: the handheld's own
// label ("B", "SELECT", "L") there, the desktop key ("Alt", "Esc", "Tab") on
// the desktop.
const char* button_key_name(int input);
// The handheld's own label of an input ("UP", "B", "SELECT", "L"), or nullptr.
const char* handheld_button_label(int input);
// A short name of a desktop key ("Alt", "Space", "F5", "a").
const char* desktop_key_name(SDLKey key);
