#include "KeyCodes.h"

namespace {

// Handheld input index -> the Linux key code that drives it (inputs 0 to 11).
constexpr int INPUT_KEY_CODES[] = {
    LINUX_KEY_UP,       LINUX_KEY_RIGHT,   LINUX_KEY_DOWN,     LINUX_KEY_LEFT,
    LINUX_KEY_SPACE,    LINUX_KEY_LEFTCTRL, LINUX_KEY_LEFTALT, LINUX_KEY_LEFTSHIFT,
    LINUX_KEY_ESCAPE,   LINUX_KEY_ENTER,   LINUX_KEY_TAB,      LINUX_KEY_BACKSPACE,
};

#ifndef KORVAXEON_HANDHELD
struct SymbolCode {
  SDLKey symbol;
  int code;
};
// X11 scancodes are the server's keycodes, not the kernel's, so a desktop
// build recognises the keys by symbol and names them by the handheld's codes.
constexpr SymbolCode DESKTOP_KEYS[] = {
    {SDLK_UP, LINUX_KEY_UP},         {SDLK_RIGHT, LINUX_KEY_RIGHT},   {SDLK_DOWN, LINUX_KEY_DOWN},
    {SDLK_LEFT, LINUX_KEY_LEFT},     {SDLK_SPACE, LINUX_KEY_SPACE},   {SDLK_LCTRL, LINUX_KEY_LEFTCTRL},
    {SDLK_LALT, LINUX_KEY_LEFTALT},  {SDLK_LSHIFT, LINUX_KEY_LEFTSHIFT}, {SDLK_ESCAPE, LINUX_KEY_ESCAPE},
    {SDLK_RETURN, LINUX_KEY_ENTER},  {SDLK_TAB, LINUX_KEY_TAB},       {SDLK_BACKSPACE, LINUX_KEY_BACKSPACE},
};
#endif

}  // namespace

int platform_key_code(const SDL_keysym& key) {
#ifdef KORVAXEON_HANDHELD
  return key.scancode;
#else
  for (const SymbolCode& entry : DESKTOP_KEYS)
    if (entry.symbol == key.sym) return entry.code;
  return -1;
#endif
}

int handheld_input_of_key_code(int code) {
  for (int input = 0; input < int(sizeof INPUT_KEY_CODES / sizeof INPUT_KEY_CODES[0]); ++input)
    if (INPUT_KEY_CODES[input] == code) return input;
  return -1;
}

bool platform_key_uses_scancode() {
#ifdef KORVAXEON_HANDHELD
  return true;
#else
  return false;
#endif
}
