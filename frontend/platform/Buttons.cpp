#include "Buttons.h"

#include <SDL/SDL.h>

#include "KeyCodes.h"
#include "KeypadKeys.h"
#include "Pointer.h"
#include "Screen.h"
#include "Ticks.h"

namespace {

// Only inputs 0 to 14 can ever be reported; the JOY_ directions have no bit.
constexpr uint32_t REPORTED_BITS = 0x7FFF;
constexpr uint32_t WAIT_RELEASE_BITS = 0xFFFF;
constexpr uint32_t HELD_READING_SLEEP_MS = 10;  // a wait for a release, while nothing happens
constexpr uint32_t DIRECTION_BITS = BUTTON_UP | BUTTON_RIGHT | BUTTON_DOWN | BUTTON_LEFT;
// A stick counts as pushed past about a third of its travel.
constexpr int STICK_THRESHOLD = 12000;

struct ButtonReader {
  uint32_t keys = 0;        // bits of the keys down, as the key events told
  uint32_t pad = 0;         // bits of the gamepad's buttons down
  uint32_t hat = 0;         // the direction bits of the pad's hat
  uint32_t stick = 0;       // the direction bits of its first stick
  uint32_t play = 0;        // the play keys held
  uint32_t console = 0;     // the console switch keys held
  ButtonState last;         // the last computed reading
  bool took_event = false;  // the last reading took an event
  bool text_entry = false;
  // What each key's and pad button's press put down, so that its release lets
  // go of that input even after the key was given to another: 0 unknown, 1
  // none, else the input + 2.
  uint8_t key_press[SDLK_LAST] = {};
  uint8_t pad_press[PAD_BUTTON_COUNT] = {};
};
ButtonReader reader;
// Written from the reading only; a plain flag is enough for one thread.
bool quit_asked = false;

uint32_t held_bits() { return (reader.keys | reader.pad | reader.hat | reader.stick) & REPORTED_BITS; }

bool is_modifier(SDLKey key) {
  return key == SDLK_LSHIFT || key == SDLK_RSHIFT || key == SDLK_LCTRL || key == SDLK_RCTRL ||
         key == SDLK_LALT || key == SDLK_RALT || key == SDLK_LMETA || key == SDLK_RMETA;
}

// The character or editing code a key event types, or 0.
int typed_of(const SDL_keysym& key) {
  switch (key.sym) {
    case SDLK_BACKSPACE: return TYPED_BACKSPACE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return TYPED_NEW_LINE;
    case SDLK_DELETE: return TYPED_DELETE;
    default: break;
  }
  const unsigned code = key.unicode;
  return (code >= 32 && code < 127) || (code >= 160 && code < 256) ? int(code) : 0;
}

void set_bit(uint32_t& bits, int input, bool down) {
  if (input < 0) return;
  if (down)
    bits |= 1u << input;
  else
    bits &= ~(1u << input);
}

void remember_press(uint8_t& press, int input) { press = uint8_t(input + 2); }

// The input a press put down, forgotten; the current one when the press came
// before the reader's memory.
int take_press(uint8_t& press, int current) {
  const int input = press ? int(press) - 2 : current;
  press = 0;
  return input;
}

// The desktop's screenshot key; a key the player gave a button, a play key
// or a switch keeps that instead.
constexpr SDLKey SCREENSHOT_KEY = SDLK_F12;

void take_key(const SDL_KeyboardEvent& event) {
  const SDL_keysym& key = event.keysym;
  const bool known = key.sym > SDLK_UNKNOWN && key.sym < SDLK_LAST;
  const int play = play_key_of(key);
  const int console = switch_key_of(key);
  if (event.type == SDL_KEYUP) {
    if (play >= 0) reader.play &= ~(1u << play);
    if (console >= 0) reader.console &= ~(1u << console);
    const int current = handheld_input_of_key(key);
    set_bit(reader.keys, known ? take_press(reader.key_press[key.sym], current) : current, false);
    return;
  }
  const bool command = (key.mod & (KMOD_CTRL | KMOD_ALT)) != 0;
  if (key.sym == SDLK_F11 || (key.sym == SDLK_RETURN && (key.mod & KMOD_ALT))) {
    screen_toggle_full_screen();
    return;
  }
  if (key.sym == SCREENSHOT_KEY && !platform_key_uses_scancode() && play < 0 && console < 0 &&
      handheld_input_of_key(key) < 0) {
    reader.last.screenshot = true;
    return;
  }
  reader.last.key = key.sym;
  const int typed = typed_of(key);
  // Typed text keeps Enter and Backspace for itself: the menus' habits are
  // for the keys that drive buttons.
  int input = reader.text_entry ? handheld_input_of_key(key) : handheld_input_of_menu_key(key);
  if (reader.text_entry) {
    if (is_modifier(key.sym)) {
      set_bit(reader.keys, input, false);  // let go of one held from before text entry
      input = -1;
    } else if (typed && !command) {
      reader.last.typed = typed;
      input = -1;
    }
  } else if (input < 0 && console >= 0) {
    reader.console |= 1u << console;
  } else if (input < 0 && typed >= 32) {
    reader.last.typed = typed;
  }
  // Play reads the play keys; a menu takes the letter typed (a list's jump).
  if (!reader.text_entry && input < 0 && play >= 0) reader.play |= 1u << play;
  if (known) remember_press(reader.key_press[key.sym], input);
  set_bit(reader.keys, input, true);
  if (input >= 0) reader.last.pressed = 1u << input;
}

void take_pad_button(const SDL_JoyButtonEvent& event) {
  const bool known = event.button < PAD_BUTTON_COUNT;
  const int current = handheld_input_of_pad_button(event.button);
  if (event.type == SDL_JOYBUTTONUP) {
    set_bit(reader.pad, known ? take_press(reader.pad_press[event.button], current) : current, false);
    return;
  }
  reader.last.pad_button = event.button;
  if (known) remember_press(reader.pad_press[event.button], current);
  set_bit(reader.pad, current, true);
  if (current >= 0) reader.last.pressed = 1u << current;
}

uint32_t hat_bits(uint8_t value) {
  uint32_t bits = 0;
  if (value & SDL_HAT_UP) bits |= BUTTON_UP;
  if (value & SDL_HAT_RIGHT) bits |= BUTTON_RIGHT;
  if (value & SDL_HAT_DOWN) bits |= BUTTON_DOWN;
  if (value & SDL_HAT_LEFT) bits |= BUTTON_LEFT;
  return bits;
}

// Axis 0 is the first stick's x, axis 1 its y (down is positive).
void take_axis(const SDL_JoyAxisEvent& event) {
  if (event.axis > 1) return;
  const uint32_t negative = event.axis == 0 ? BUTTON_LEFT : BUTTON_UP;
  const uint32_t positive = event.axis == 0 ? BUTTON_RIGHT : BUTTON_DOWN;
  const uint32_t before = reader.stick;
  reader.stick &= ~(negative | positive);
  if (event.value < -STICK_THRESHOLD) reader.stick |= negative;
  if (event.value > STICK_THRESHOLD) reader.stick |= positive;
  reader.last.pressed = reader.stick & ~before;
}

void take_hat(const SDL_JoyHatEvent& event) {
  if (event.hat != 0) return;
  const uint32_t before = reader.hat;
  reader.hat = hat_bits(event.value) & DIRECTION_BITS;
  reader.last.pressed = reader.hat & ~before;
}

// A key that is no handheld button may be a keypad controller's key, unless
// the keys are typing text.
void take_keypad_key(const SDL_Event& event) {
  if (!reader.text_entry && handheld_input_of_key(event.key.keysym) < 0) keypad_keys_take_event(event);
}

// The mouse sends many events a frame: all of them are taken at each reading,
// ahead of the one other event, so the queue never fills with motion.
void take_pointer_events() {
  constexpr int BATCH = 32;
  SDL_Event events[BATCH];
  SDL_PumpEvents();
  for (int count; (count = SDL_PeepEvents(events, BATCH, SDL_GETEVENT, SDL_MOUSEEVENTMASK)) > 0;)
    for (int k = 0; k < count; ++k) pointer_take_event(events[k]);
}

void take_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: quit_asked = true; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      take_keypad_key(event);
      take_key(event.key);
      break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: take_pad_button(event.jbutton); break;
    case SDL_JOYAXISMOTION: take_axis(event.jaxis); break;
    case SDL_JOYHATMOTION: take_hat(event.jhat); break;
    case SDL_VIDEORESIZE: screen_window_resized(event.resize.w, event.resize.h); break;
    case SDL_VIDEOEXPOSE: screen_present(); break;
    default: break;
  }
}

}  // namespace

bool buttons_read(ButtonState& state) {
  uint32_t now = ticks_now_ms() * 1000u;  // wraps modulo 2^32 by design
  reader.last.pressed = 0;
  reader.last.typed = 0;
  reader.last.key = 0;
  reader.last.pad_button = -1;
  reader.last.screenshot = false;
  SDL_Event event;
  take_pointer_events();
  // One event per reading: a burst of key events is absorbed over several readings.
  reader.took_event = SDL_PollEvent(&event) != 0;
  if (reader.took_event) {
    take_event(event);
    reader.last.mask = held_bits();
  }
  reader.last.time = now;
  reader.last.event = reader.took_event;
  reader.last.play = reader.play;
  reader.last.console = reader.console;
  state = reader.last;
  return state.mask != 0;
}

// Queued events are read at once; a button held with nothing happening is
// not watched in a busy loop.
void buttons_wait_release() {
  ButtonState state;
  for (;;) {
    buttons_read(state);
    if (!(state.mask & WAIT_RELEASE_BITS) || quit_asked) return;
    if (!reader.took_event) ticks_sleep_ms(HELD_READING_SLEEP_MS);
  }
}

// A key held across the switch still lets go of its button: releases always do.
// The handheld has no keys to type with: its Enter and Backspace are START
// and R, and stay so.
void buttons_set_text_entry(bool on) { reader.text_entry = on && !platform_key_uses_scancode(); }
bool buttons_text_entry() { return reader.text_entry; }

void buttons_reset() {
  reader = ButtonReader{};
  keypad_keys_reset();
}

void quit_request() { quit_asked = true; }
bool quit_requested() { return quit_asked; }
void quit_forget() { quit_asked = false; }
