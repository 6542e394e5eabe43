// KeypadKeys: the desktop keys that stand for the keys of a keypad
// controller, and which of them are held. Port 1's keypad is the number keys
// and the numeric keypad; port 2's is a block of letters laid out like it:
//
//   keypad   port 1 keys               port 2 keys
//   1 2 3    1 2 3   (keypad 1 2 3)    Q W E
//   4 5 6    4 5 6   (keypad 4 5 6)    A S D
//   7 8 9    7 8 9   (keypad 7 8 9)    Z X C
//   * 0 #    - 0 =   (keypad * 0 .)    R F V
//
// The button readings hand every key event the handheld's buttons do not use here.
#pragma once
#include <SDL/SDL.h>

#include <cstdint>

// The port (0 or 1) and key (bit number, KEYPAD_KEY_NAMES order) a key
// stands for; false for any other key.
bool keypad_key_of(SDLKey key, int& port, int& index);

// Takes a key press or release; false for any other event or key.
bool keypad_keys_take_event(const SDL_Event& event);

// The keys held for a port's keypad, bit n for key n.
uint16_t keypad_keys_held(int port);

// Every key let go (play resumes; tests).
void keypad_keys_reset();
