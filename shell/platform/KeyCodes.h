// KeyCodes: the platform layer between SDL's key events and the handheld's
// Linux input key codes. On the handheld the event's scancode is that code;
// under X11 it is not, so the desktop build translates the key symbol.
#pragma once
#include <SDL/SDL.h>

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

// The Linux input key code of a key event, or -1 for a key the handheld lacks.
int platform_key_code(const SDL_keysym& key);

// The handheld input (0 to 11) driven by a Linux key code, or -1.
int handheld_input_of_key_code(int code);

// True in the handheld build, where the scancode is the key code; the desktop
// build goes through the key symbol instead.
bool platform_key_uses_scancode();
