// KeyCodes: the platform layer between SDL's key events and the handheld's
// Linux input key codes. On the handheld the event's scancode is that code;
// under X11 it is not, so the desktop build translates the key symbol.
#pragma once
#include <SDL/SDL.h>

// The Linux input key code of a key event, or -1 for a key the handheld lacks.
int platform_key_code(const SDL_keysym& key);

// The handheld input (0 to 11) driven by a Linux key code, or -1.
int handheld_input_of_key_code(int code);
