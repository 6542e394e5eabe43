// Input: the play-time input step. Button presses and releases go through the
// three mapping tables to the console's inputs, hotkey commands or the shift
// layers; auto-fire presses and releases one fire button at its period. What
// only the application can do (open the main menu, load or save a slot, reset,
// clear the screen, read the virtual keyboard) comes back from the step as
// events for it to carry out.
#pragma once
#include <cstdint>

#include "Buttons.h"
#include "Riot.h"

constexpr int HANDHELD_INPUT_COUNT = 17;  // UP ... RTRIGGER, JOY_FIRE, JOY_UP ... JOY_LEFT
constexpr int SCANNED_INPUT_COUNT = 13;   // inputs 0 to 12 have a mask bit
constexpr int CONSOLE_KEY_COUNT = 32;     // codes 0 to 31

// clang-format off
enum HandheldInput : int {
  INPUT_UP = 0, INPUT_RIGHT, INPUT_DOWN, INPUT_LEFT, INPUT_X, INPUT_A, INPUT_B, INPUT_Y,
  INPUT_SELECT, INPUT_START, INPUT_LTRIGGER, INPUT_RTRIGGER, INPUT_JOY_FIRE,
  INPUT_JOY_UP, INPUT_JOY_RIGHT, INPUT_JOY_DOWN, INPUT_JOY_LEFT,
};

enum ConsoleCommand : int {
  KEY_NONE = -1, KEY_SHIFT_L = -2, KEY_SHIFT_R = -3,
  C_FPS = 17, C_JOY, C_RENDER, C_LOAD, C_SAVE, C_RESET, C_AUTOFIRE, C_INCFIRE, C_DECFIRE, C_SCREEN,
  C_AUTOFIREB, C_REWIND, C_FASTFWD, C_PAUSEPLAY, C_ADVANCE,
};
// clang-format on

// "UP" ... "JOY_LEFT", as the keyboard file and menu name them.
extern const char* const HANDHELD_INPUT_NAMES[HANDHELD_INPUT_COUNT];

// The commands a mapped button runs during play instead of a console input:
// the code a keyboard file stores, its name in the files ("C_SCREEN"), what
// it does (the InputEvent bits it leaves for the application) and the words
// the keyboard menu shows for it ("Screenshot"; the name when there are none).
struct Hotkey {
  int32_t code;
  const char* name;
  uint32_t (*run)();
  const char* label = nullptr;
};
constexpr int HOTKEY_COUNT = CONSOLE_KEY_COUNT - C_FPS;
extern const Hotkey HOTKEYS[HOTKEY_COUNT];
const Hotkey* hotkey_of(int32_t code);  // nullptr for a code that is no hotkey

// The console inputs' names (MACHINE_KEY_NAMES), the hotkeys' after them;
// nullptr for any other code.
const char* console_key_name(int32_t code);
// What a key map entry does, in the player's words, as the keyboard menu shows
// it: "P1 Fire 1", "Pause switch", "Screenshot", "L layer", "none"; nullptr
// for a code no table knows. The files keep the names above.
const char* console_key_label(int32_t code);

enum KeymapLayer { KEYMAP_NORMAL = 0, KEYMAP_L = 1, KEYMAP_R = 2, KEYMAP_LAYERS = 3 };
using Keymap = int32_t[KEYMAP_LAYERS][HANDHELD_INPUT_COUNT];

extern const Keymap keymap_default;

// What the input step carries from one step of play to the next (the
// session keeps it): the buttons' last reading, the presses and releases
// under way, the hotkeys' and auto-fire's timing, the virtual keyboard's
// key, and per reported input the code its press put down.
struct PlayInputState {
  ButtonState previous_buttons;
  uint8_t press[SCANNED_INPUT_COUNT] = {};
  uint8_t release[SCANNED_INPUT_COUNT] = {};
  bool release_pending = false;
  bool shoulder_layers = true;  // L and R open their layers (else they are a pad's buttons)
  // The shoulder buttons held now: a layer open, or a pad's L and R.
  bool shift_l = false;
  bool shift_r = false;
  uint32_t events = 0;  // what this step leaves for the application
  uint32_t hotkey_time = 0;
  uint32_t autofire_time = 0;
  bool vkbd_open = false;
  bool vkbd_key_held = false;
  // The buttons down when the keyboard closed (every bit until the next
  // scan): each reaches play again only once it has been let go, so the
  // START that closed the keyboard does not open it again.
  uint32_t held_from_keyboard = 0;
  int vkbd_held_code = 0;
  uint32_t vkbd_time = 0;
  // Per reported input: the code its press put down, until its release.
  bool held_down[HANDHELD_INPUT_COUNT] = {};
  int32_t held_code[HANDHELD_INPUT_COUNT] = {};
  // The difficulty switches' buttons are down: a press moves a switch once.
  bool switch_held[2] = {};
  // Per reported input: the code the key maps gave its last press.
  int32_t keymap_current[HANDHELD_INPUT_COUNT] = {};
};

enum InputEvent : uint32_t {
  INPUT_EVENT_MENU = 1u << 0,           // SELECT: open the main menu
  INPUT_EVENT_LOAD_SLOT = 1u << 1,      // the selected slot, which is in use
  INPUT_EVENT_SAVE_SLOT = 1u << 2,      // the selected slot
  INPUT_EVENT_RESET = 1u << 3,          // the machine
  INPUT_EVENT_CLEAR_DISPLAY = 1u << 4,  // both display buffers, before the above
  INPUT_EVENT_READ_KEYBOARD = 1u << 5,  // the open virtual keyboard is due a reading: hand it to vkbd_take
};

// Forgets what the buttons did before play (re)starts: the step after this
// sees only what changes from the buttons held now.
void input_start();
// One step of play: the events (InputEvent bits) it leaves for the application.
uint32_t input_frame();
// The virtual keyboard's reading: a typed code, VKBD_START (closes it) or
// VKBD_SELECT (closes it and asks for the menu); the events it leaves.
uint32_t vkbd_take(int typed);
bool vkbd_is_open();

void keymap_reset_defaults();
void keymap_set_hotkeys();
int vkbd_char_to_key(int code);
void autofire_set_mode(bool on);
void autofire_set_button(int button);
void joystick_reset();
// Lets go of every console input but the difficulty switches, which are
// slide switches: they keep their positions until a press moves them.
void input_release_all();
// Off while the active player's pad has shoulder buttons of its own: L and R
// then open no layer and are only held (PlayInputState's shift_l, shift_r), both at once if
// need be, for the pad to read.
void input_set_shoulder_layers(bool on);
// Whether a difficulty switch (LEFT_DIFFICULTY or RIGHT_DIFFICULTY) is at B.
bool difficulty_is_b(int code);

// The steps of input_frame, for the tests.
void buttons_scan();
void key_event(int input, bool pressed);
void key_apply(int code, bool pressed);
uint32_t hotkey_run(int code);  // the events the command leaves
uint32_t vkbd_step();           // opens the keyboard; INPUT_EVENT_READ_KEYBOARD when a reading is due

// Back to the state at program start (tests).
void input_reset_state();

// The half-cycle of auto-fire in microseconds for a period: the period is held
// to 0..19 first, so no stored value can divide by zero.
uint32_t autofire_interval_us(int32_t period);
