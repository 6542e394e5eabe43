#include "Input.h"

#include <cstring>

#include "Cheats.h"
#include "KeyCodes.h"
#include "PlayControl.h"
#include "Session.h"
#include "Settings.h"
#include "Slots.h"
#include "Ticks.h"
#include "Vkbd.h"

const char* const HANDHELD_INPUT_NAMES[HANDHELD_INPUT_COUNT] = {
    "UP",    "RIGHT",    "DOWN",     "LEFT",     "X",      "A",         "B",        "Y",        "SELECT",
    "START", "LTRIGGER", "RTRIGGER", "JOY_FIRE", "JOY_UP", "JOY_RIGHT", "JOY_DOWN", "JOY_LEFT",
};

namespace {

constexpr int32_t AUTO_FIRE_PERIOD_MAX = 19;

uint32_t toggle_fps() {
  session().settings.show_fps = !session().settings.show_fps;
  return 0;
}
uint32_t toggle_swap() {
  session().settings.swap_analog = !session().settings.swap_analog;
  return 0;
}
// There is one render mode, so the step always wraps back to it.
uint32_t next_render_mode() {
  session().settings.render_mode =
      session().settings.render_mode + 1 > 0 ? 0 : session().settings.render_mode + 1;
  return INPUT_EVENT_CLEAR_DISPLAY;
}
bool slot_selected() { return session().selected_slot >= 0 && session().selected_slot < SLOT_COUNT; }
uint32_t load_selected_slot() {
  if (!slot_selected()) return 0;
  return session().slots[session().selected_slot].used ? uint32_t(INPUT_EVENT_LOAD_SLOT) : 0u;
}
uint32_t save_selected_slot() { return slot_selected() ? uint32_t(INPUT_EVENT_SAVE_SLOT) : 0u; }
uint32_t reset_console() { return INPUT_EVENT_CLEAR_DISPLAY | INPUT_EVENT_RESET; }
uint32_t toggle_autofire() {
  autofire_set_mode(!session().settings.auto_fire_on);
  return 0;
}
uint32_t raise_autofire_period() {
  if (session().settings.auto_fire_period < AUTO_FIRE_PERIOD_MAX) ++session().settings.auto_fire_period;
  return 0;
}
uint32_t lower_autofire_period() {
  if (session().settings.auto_fire_period > 0) --session().settings.auto_fire_period;
  return 0;
}
// The shot is of the frame on the screen now, as the player sees it: the
// console's picture has no menu or overlay in it to wait out.
uint32_t arm_screenshot() {
  session().screenshot_countdown = 1;
  return 0;
}
uint32_t swap_autofire_button() {
  autofire_set_button(session().settings.auto_fire_button ? 0 : 1);
  return 0;
}
// The play controls act on their press and their release, at once and
// without the hotkeys' once-a-second pace: rewind and fast-forward last as
// long as they are held, and frame advance is pressed in quick taps.
constexpr struct {
  int32_t code;
  uint32_t key;
} PLAY_COMMANDS[] = {
    {C_REWIND, PLAY_KEY_REWIND},
    {C_FASTFWD, PLAY_KEY_FAST_FORWARD},
    {C_PAUSEPLAY, PLAY_KEY_PAUSE},
    {C_ADVANCE, PLAY_KEY_ADVANCE},
};
uint32_t play_key_of_code(int32_t code) {
  for (const auto& command : PLAY_COMMANDS)
    if (command.code == code) return command.key;
  return 0;
}
template <uint32_t KEY>
uint32_t press_play_key() {
  play_control_command(KEY, true);
  return 0;
}

}  // namespace

// clang-format off
const Hotkey HOTKEYS[HOTKEY_COUNT] = {
    {C_FPS,       "C_FPS",       toggle_fps,            "Frame rate"},
    {C_JOY,       "C_JOY",       toggle_swap,           "Swap sticks"},
    {C_RENDER,    "C_RENDER",    next_render_mode,      "Render mode"},
    {C_LOAD,      "C_LOAD",      load_selected_slot,    "Load slot"},
    {C_SAVE,      "C_SAVE",      save_selected_slot,    "Save slot"},
    {C_RESET,     "C_RESET",     reset_console,         "Restart game"},
    {C_AUTOFIRE,  "C_AUTOFIRE",  toggle_autofire,       "Auto-fire"},
    {C_INCFIRE,   "C_INCFIRE",   raise_autofire_period, "Fire faster"},
    {C_DECFIRE,   "C_DECFIRE",   lower_autofire_period, "Fire slower"},
    {C_SCREEN,    "C_SCREEN",    arm_screenshot,        "Screenshot"},
    {C_AUTOFIREB, "C_AUTOFIREB", swap_autofire_button,  "Auto-fire btn"},
    {C_REWIND,    "C_REWIND",    press_play_key<PLAY_KEY_REWIND>,       "Rewind"},
    {C_FASTFWD,   "C_FASTFWD",   press_play_key<PLAY_KEY_FAST_FORWARD>, "Fast forward"},
    {C_PAUSEPLAY, "C_PAUSEPLAY", press_play_key<PLAY_KEY_PAUSE>,        "Pause game"},
    {C_ADVANCE,   "C_ADVANCE",   press_play_key<PLAY_KEY_ADVANCE>,      "Frame advance"},
};
// clang-format on

namespace {

// The console inputs as a player names them, in MachineKey order.
const char* const CONSOLE_INPUT_LABELS[MACHINE_KEY_COUNT] = {
    "P1 Right",     "P1 Left",       "P1 Down",      "P1 Up",        "P1 Fire 1",    "P1 Fire 2",
    "P2 Right",     "P2 Left",       "P2 Down",      "P2 Up",        "P2 Fire 1",    "P2 Fire 2",
    "Reset switch", "Select switch", "Pause switch", "L difficulty", "R difficulty",
};

}  // namespace

const Hotkey* hotkey_of(int32_t code) {
  for (const Hotkey& hotkey : HOTKEYS)
    if (hotkey.code == code) return &hotkey;
  return nullptr;
}

const char* console_key_name(int32_t code) {
  if (code >= 0 && code < MACHINE_KEY_COUNT) return MACHINE_KEY_NAMES[code];
  const Hotkey* hotkey = hotkey_of(code);
  return hotkey ? hotkey->name : nullptr;
}

const char* console_key_label(int32_t code) {
  if (code >= 0 && code < MACHINE_KEY_COUNT) return CONSOLE_INPUT_LABELS[code];
  if (code == KEY_NONE) return "none";
  if (code == KEY_SHIFT_L) return "L layer";
  if (code == KEY_SHIFT_R) return "R layer";
  const Hotkey* hotkey = hotkey_of(code);
  if (!hotkey) return nullptr;
  return hotkey->label ? hotkey->label : hotkey->name;
}

// clang-format off
// Columns: UP RIGHT DOWN LEFT X A B Y SELECT START LTRIGGER RTRIGGER JOY_FIRE JOY_UP JOY_RIGHT JOY_DOWN JOY_LEFT
const Keymap keymap_default = {
    {J1_UP, J1_RIGHT, J1_DOWN, J1_LEFT, LEFT_DIFFICULTY, J1_FIRE2, J1_FIRE1, RIGHT_DIFFICULTY,
     KEY_NONE, KEY_NONE, KEY_SHIFT_L, KEY_SHIFT_R, J1_FIRE1, J1_UP, J1_RIGHT, J1_DOWN, J1_LEFT},
    {C_PAUSEPLAY, C_FASTFWD, C_ADVANCE, C_REWIND, C_LOAD, C_JOY, C_SAVE, C_FPS,
     KEY_NONE, KEY_NONE, KEY_SHIFT_L, KEY_SHIFT_R, J1_FIRE1, J1_UP, J1_RIGHT, J1_DOWN, J1_LEFT},
    {J1_UP, C_INCFIRE, J1_DOWN, C_DECFIRE, CONSOLE_RESET, C_AUTOFIREB, C_AUTOFIRE, CONSOLE_PAUSE,
     KEY_NONE, KEY_NONE, KEY_SHIFT_L, KEY_SHIFT_R, J1_FIRE1, J1_UP, J1_RIGHT, J1_DOWN, J1_LEFT},
};
// clang-format on

namespace {

constexpr uint32_t HOTKEY_REPEAT_US = 1000000;  // a held command runs once a second
constexpr uint32_t VKBD_PRESS_US = 300000;      // a typed console key stays down this long
constexpr uint32_t VKBD_REPEAT_US = 150000;     // the keyboard is read at most this often
constexpr int PLAYER_TWO_OFFSET = J2_RIGHT - J1_RIGHT;

// The codes the virtual keyboard types for the console's switches.
struct VkbdPair {
  int vkbd_code;
  int console_code;
};
constexpr VkbdPair VKBD_KEY_TABLE[] = {
    {27, CONSOLE_RESET},   {26, CONSOLE_SELECT},   {25, CONSOLE_PAUSE},
    {23, LEFT_DIFFICULTY}, {24, RIGHT_DIFFICULTY},
};

PlayInputState& state() { return session().input; }

// The buttons' clock, read without a reading of the buttons: a reading takes
// an event off the queue, which the next scan would then never see.
uint32_t now_us() { return ticks_now_ms() * 1000u; }

int autofire_target() {
  int target = session().settings.auto_fire_button == 0 ? J1_FIRE1 : J1_FIRE2;
  return session().settings.active_joystick != 0 ? target + PLAYER_TWO_OFFSET : target;
}

void release_autofire() {
  if (!session().auto_fire_holding) return;
  session().machine_input[autofire_target()] = 0;
  session().auto_fire_holding = 0;
}

void autofire_step(uint32_t now) {
  int32_t elapsed = int32_t(now - state().autofire_time);
  int32_t interval = int32_t(autofire_interval_us(session().settings.auto_fire_period));
  if (elapsed >= 0 && elapsed <= interval) return;
  state().autofire_time = now;
  session().auto_fire_holding = !session().auto_fire_holding;
  key_apply(autofire_target(), session().auto_fire_holding);
}

void vkbd_close() {
  state().vkbd_open = false;
  state().vkbd_key_held = false;
  state().vkbd_held_code = 0;
}

bool is_difficulty(int code) { return code == LEFT_DIFFICULTY || code == RIGHT_DIFFICULTY; }

// The difficulty switches are slide switches on the console: a press moves
// one to the other position and it stays there; the release does nothing.
void slide_switch(int code, bool pressed) {
  bool& held = state().switch_held[code - LEFT_DIFFICULTY];
  if (pressed && !held) session().machine_input[code] = session().machine_input[code] ? 0 : 1;
  held = pressed;
}

// Lets go of every console input; the difficulty switches stay where they are.
void release_console_inputs() {
  const uint8_t left = session().machine_input[LEFT_DIFFICULTY],
                right = session().machine_input[RIGHT_DIFFICULTY];
  session().machine_input.fill(0);
  session().machine_input[LEFT_DIFFICULTY] = left;
  session().machine_input[RIGHT_DIFFICULTY] = right;
  state().switch_held[0] = state().switch_held[1] = false;
}

int reversed_input(int input) {
  if (input >= INPUT_UP && input <= INPUT_LEFT) return input + INPUT_JOY_UP;
  if (input >= INPUT_JOY_UP && input <= INPUT_JOY_LEFT) return input - INPUT_JOY_UP;
  return input;
}

}  // namespace

uint32_t autofire_interval_us(int32_t period) {
  if (period < 0) period = 0;
  if (period > AUTO_FIRE_PERIOD_MAX) period = AUTO_FIRE_PERIOD_MAX;
  return 1000000u / uint32_t(period + 1);
}

void input_start() {
  std::memset(state().press, 0, sizeof state().press);
  std::memset(state().release, 0, sizeof state().release);
  state().release_pending = false;
  buttons_read(state().previous_buttons);
}

uint32_t input_frame() {
  state().events = 0;
  cheats_apply();
  if (state().vkbd_open) return state().events | vkbd_step();
  // A release is reported one frame after it was first seen, so a press and
  // release inside one frame still reach the machine for a frame.
  if (state().release_pending) {
    state().release_pending = false;
    for (int input = 0; input < SCANNED_INPUT_COUNT; ++input) {
      if (!state().release[input]) continue;
      state().release[input] = 0;
      state().press[input] = 0;
      key_event(input, false);
    }
  }
  buttons_scan();
  for (int input = 0; input < SCANNED_INPUT_COUNT; ++input) {
    if (!state().press[input]) continue;
    state().press[input] = 0;
    state().release_pending = false;
    key_event(input, true);
  }
  for (int input = 0; input < SCANNED_INPUT_COUNT; ++input)
    if (state().release[input]) state().release_pending = true;
  return state().events;
}

namespace {

// The console's switches in the order of the desktop's switch keys (KeyCodes).
constexpr int SWITCH_KEY_CODES[SWITCH_KEY_ROWS] = {CONSOLE_SELECT, CONSOLE_RESET, CONSOLE_PAUSE,
                                                   LEFT_DIFFICULTY, RIGHT_DIFFICULTY};

// A switch key holds its switch down while it is held, as the console's own
// buttons are; a difficulty switch moves once for each press.
void apply_switch_keys(uint32_t held, uint32_t before) {
  const uint32_t changed = held ^ before;
  for (int k = 0; k < SWITCH_KEY_ROWS; ++k)
    if (changed & (1u << k)) key_apply(SWITCH_KEY_CODES[k], ((held >> k) & 1u) != 0);
}

}  // namespace

void buttons_scan() {
  ButtonState current;
  buttons_read(current);
  state().held_from_keyboard &= current.mask;
  current.mask &= ~state().held_from_keyboard;
  apply_switch_keys(current.console, state().previous_buttons.console);
  if (current.screenshot) arm_screenshot();
  if (session().settings.auto_fire_on) autofire_step(current.time);
  for (int input = 0; input < SCANNED_INPUT_COUNT; ++input) {
    uint32_t bit = 1u << input;
    if (current.mask & bit)
      state().press[input] = 1;
    else if (state().previous_buttons.mask & bit)
      state().release[input] = 1;
  }
  state().previous_buttons = current;
}

namespace {

// What a pressed input maps to with the shifts held now.
int32_t layer_entry(int input, int32_t entry) {
  if (!state().shoulder_layers) return entry;
  if (state().shift_l) return session().keymap[KEYMAP_L][input];
  return state().shift_r ? session().keymap[KEYMAP_R][input] : entry;
}

}  // namespace

void key_event(int input, bool pressed) {
  if (input < 0 || input >= HANDHELD_INPUT_COUNT) return;
  const int reported = input;
  if (session().settings.swap_analog) input = reversed_input(input);
  // SELECT and START are caught before the tables, whatever their entries say.
  if (input == INPUT_START) {
    if (pressed) state().events |= vkbd_step();
    return;
  }
  if (input == INPUT_SELECT) {
    if (pressed) state().events |= INPUT_EVENT_MENU;
    return;
  }
  int32_t entry = session().keymap[KEYMAP_NORMAL][input];
  int32_t code = KEY_NONE;
  // The swap exchanges the pads' play entries only: under a shift each button
  // keeps its own command, so the swapped arrows cannot leak past the layer.
  if (pressed && entry >= 0) code = layer_entry(reported, entry);

  // A held input is pressed again on every frame. When a shift or the swap
  // changed under it, what it pressed before is let go first; and its release
  // undoes what it pressed, whatever the shifts and the swap are by then.
  // Otherwise a console input could stay down for good.
  bool& down = state().held_down[reported];
  int32_t& held = state().held_code[reported];
  if (down && (!pressed || held != code)) {
    key_apply(held, false);
    down = false;
  } else if (!pressed && entry >= 0) {
    key_apply(state().keymap_current[input], false);  // a release without a press seen here
  }

  // As layers one shift holds at a time; as a pad's buttons both may be held.
  if (entry == KEY_SHIFT_L) {
    state().shift_l = pressed;
    if (state().shoulder_layers) state().shift_r = false;
  } else if (entry == KEY_SHIFT_R) {
    state().shift_r = pressed;
    if (state().shoulder_layers) state().shift_l = false;
  } else if (code >= 0) {
    state().keymap_current[input] = code;
    down = true;
    held = code;
    key_apply(code, true);
  }
}

void key_apply(int code, bool pressed) {
  if (session().settings.active_joystick != 0 && code >= J1_RIGHT && code <= J1_FIRE2)
    code += PLAYER_TWO_OFFSET;
  if (is_difficulty(code)) {
    slide_switch(code, pressed);
    return;
  }
  if (code >= 0 && code < MACHINE_KEY_COUNT) {
    session().machine_input[code] = pressed ? 1 : 0;
    return;
  }
  if (const uint32_t play_key = play_key_of_code(code)) {
    play_control_command(play_key, pressed);
    return;
  }
  if (!pressed || !hotkey_of(code)) return;
  // Throttled so that a held hotkey cannot save or reset on every frame.
  uint32_t now = now_us();
  if (now - state().hotkey_time > HOTKEY_REPEAT_US) {
    state().hotkey_time = now;
    state().events |= hotkey_run(code);
  }
}

uint32_t hotkey_run(int code) {
  const Hotkey* hotkey = hotkey_of(code);
  return hotkey ? hotkey->run() : 0;
}

uint32_t vkbd_step() {
  if (!state().vkbd_open) {
    release_console_inputs();
    state().shift_l = state().shift_r = false;
    state().vkbd_open = true;
    // The opening press is still down for the keyboard's first reading: it
    // would close the keyboard again at once.
    vkbd_hold(state().previous_buttons.mask);
  }
  uint32_t now = now_us();
  if (state().vkbd_key_held) {
    key_apply(state().vkbd_held_code, true);
    if (now - state().vkbd_time > VKBD_PRESS_US) {
      state().vkbd_time = now;
      state().vkbd_key_held = false;
      key_apply(state().vkbd_held_code, false);
    }
    return 0;
  }
  if (now - state().vkbd_time <= VKBD_REPEAT_US) return 0;
  state().vkbd_time = now;
  return INPUT_EVENT_READ_KEYBOARD;
}

uint32_t vkbd_take(int typed) {
  state().events = 0;
  if (typed > VKBD_START) {
    int code = vkbd_char_to_key(typed);
    if (code < 0) return 0;
    state().vkbd_key_held = true;
    state().vkbd_held_code = code;
    key_apply(code, true);
  } else if (typed == VKBD_START) {
    vkbd_close();
    state().held_from_keyboard = ~0u;
  } else if (typed == VKBD_SELECT) {
    vkbd_close();
    state().events |= INPUT_EVENT_MENU;
  }
  return state().events;
}

bool vkbd_is_open() { return state().vkbd_open; }

void keymap_reset_defaults() { std::memcpy(session().keymap, keymap_default, sizeof session().keymap); }

void keymap_set_hotkeys() {
  for (int layer = 0; layer < KEYMAP_LAYERS; ++layer)
    for (int input = 0; input < HANDHELD_INPUT_COUNT; ++input) {
      int32_t code = keymap_default[layer][input];
      if (hotkey_of(code)) session().keymap[layer][input] = code;
    }
}

int vkbd_char_to_key(int code) {
  for (const VkbdPair& pair : VKBD_KEY_TABLE)
    if (pair.vkbd_code == code) return pair.console_code;
  return -1;
}

void autofire_set_mode(bool on) {
  session().settings.auto_fire_on = on ? 1 : 0;
  release_autofire();
}

void autofire_set_button(int button) {
  release_autofire();
  session().settings.auto_fire_button = button;
}

// A fire button auto-fire holds down goes up before the joystick's choices go back.
void joystick_reset() {
  release_autofire();
  settings_apply_reset(&SettingRow::on_joystick_reset);
}

void input_set_shoulder_layers(bool on) { state().shoulder_layers = on; }

void input_release_all() {
  release_console_inputs();
  state().shift_l = state().shift_r = false;
}

bool difficulty_is_b(int code) { return is_difficulty(code) && session().machine_input[code] != 0; }

void input_reset_state() {
  state() = PlayInputState{};
  session().machine_input.fill(0);
}
