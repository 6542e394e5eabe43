#include "KeypadKeys.h"

namespace {

struct KeypadKey {
  SDLKey key;
  uint8_t port;
  uint8_t index;  // 0-8 the keys 1-9, 9 '*', 10 '0', 11 '#'
};

// clang-format off
constexpr KeypadKey KEYS[] = {
    {SDLK_1, 0, 0}, {SDLK_2, 0, 1}, {SDLK_3, 0, 2}, {SDLK_4, 0, 3}, {SDLK_5, 0, 4}, {SDLK_6, 0, 5},
    {SDLK_7, 0, 6}, {SDLK_8, 0, 7}, {SDLK_9, 0, 8}, {SDLK_MINUS, 0, 9}, {SDLK_0, 0, 10}, {SDLK_EQUALS, 0, 11},
    {SDLK_ASTERISK, 0, 9}, {SDLK_HASH, 0, 11},
    {SDLK_KP1, 0, 0}, {SDLK_KP2, 0, 1}, {SDLK_KP3, 0, 2}, {SDLK_KP4, 0, 3}, {SDLK_KP5, 0, 4}, {SDLK_KP6, 0, 5},
    {SDLK_KP7, 0, 6}, {SDLK_KP8, 0, 7}, {SDLK_KP9, 0, 8}, {SDLK_KP_MULTIPLY, 0, 9}, {SDLK_KP0, 0, 10},
    {SDLK_KP_PERIOD, 0, 11},
    {SDLK_q, 1, 0}, {SDLK_w, 1, 1}, {SDLK_e, 1, 2}, {SDLK_a, 1, 3}, {SDLK_s, 1, 4}, {SDLK_d, 1, 5},
    {SDLK_z, 1, 6}, {SDLK_x, 1, 7}, {SDLK_c, 1, 8}, {SDLK_r, 1, 9}, {SDLK_f, 1, 10}, {SDLK_v, 1, 11},
};
// clang-format on

uint16_t held[2] = {0, 0};

}  // namespace

bool keypad_key_of(SDLKey key, int& port, int& index) {
  for (const KeypadKey& entry : KEYS) {
    if (entry.key != key) continue;
    port = entry.port;
    index = entry.index;
    return true;
  }
  return false;
}

bool keypad_keys_take_event(const SDL_Event& event) {
  if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return false;
  int port = 0, index = 0;
  if (!keypad_key_of(event.key.keysym.sym, port, index)) return false;
  const uint16_t bit = uint16_t(1u << index);
  held[port] = uint16_t(event.type == SDL_KEYDOWN ? held[port] | bit : held[port] & ~bit);
  return true;
}

uint16_t keypad_keys_held(int port) { return held[port == 0 ? 0 : 1]; }

void keypad_keys_reset() { held[0] = held[1] = 0; }
