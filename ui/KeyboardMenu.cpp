#include "KeyboardMenu.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "Buttons.h"
#include "FileRequester.h"
#include "Profiles.h"
#include "RepeatMemory.h"
#include "Settings.h"
#include "SettingsMenu.h"
#include "Ticks.h"
#include "Toolkit.h"
#include "VirtualKeyboard.h"

int keyboard_menu_item = 17;
KeymapLayer keyboard_menu_layer = KEYMAP_NORMAL;
int joystick_menu_item = 5;

namespace {

constexpr int LABEL_X = 10;
constexpr int MESSAGE_X = 180;
constexpr int MESSAGE_Y = 80;
constexpr uint32_t POLL_SLEEP_MS = 1;
constexpr uint32_t PAUSE_MS = 1000;
constexpr uint32_t PAD_BITS = 0xFFFF;

enum class Outcome { Stay, Apply, Discard };

int wrap(int value, int count) { return (value % count + count) % count; }

void show_message(void (*draw)(), const char* text, UiColour colour) {
  draw();
  ui_show_message(MESSAGE_X, MESSAGE_Y, text, ui_map_rgb(colour));
}

// ---------------------------------------------------------------- keyboard

// clang-format off
enum KeyboardEntry {
  KEYBOARD_SKIN = 0, KEYBOARD_MAPPING, KEYBOARD_FIRST_KEY = 2, KEYBOARD_LAST_KEY = 16, KEYBOARD_LOAD = 17,
  KEYBOARD_SAVE, KEYBOARD_HOTKEYS, KEYBOARD_RESET, KEYBOARD_BACK,
};
// clang-format on

struct KeyboardRow {
  const char* label;
  int y;
  int input;  // the handheld input a key row edits; -1 for the other rows
};

// SELECT and START have no row: the input step catches them before any table.
const KeyboardRow KEYBOARD_ROWS[KEYBOARD_MENU_ITEM_COUNT] = {
    {"Skin     :", 5, -1},
    {"Mapping  :", 15, -1},
    {"Up       :", 25, INPUT_UP},
    {"Down     :", 35, INPUT_DOWN},
    {"Left     :", 45, INPUT_LEFT},
    {"Right    :", 55, INPUT_RIGHT},
    {"B        :", 65, INPUT_B},
    {"Y        :", 75, INPUT_Y},
    {"X        :", 85, INPUT_X},
    {"A        :", 95, INPUT_A},
    {"LTrigger :", 105, INPUT_LTRIGGER},
    {"RTrigger :", 115, INPUT_RTRIGGER},
    {"JoyFire  :", 125, INPUT_JOY_FIRE},
    {"JoyUp    :", 135, INPUT_JOY_UP},
    {"JoyDown  :", 145, INPUT_JOY_DOWN},
    {"JoyLeft  :", 155, INPUT_JOY_LEFT},
    {"JoyRight :", 165, INPUT_JOY_RIGHT},
    {"Load Keyboard", 185, -1},
    {"Save Keyboard", 195, -1},
    {"Set Hotkeys", 205, -1},
    {"Reset Keyboard", 215, -1},
    {"Back to Menu", 225, -1},
};

constexpr int KEYBOARD_VALUE_X = 80;
constexpr int MAPPING_WIDTH = 20;
constexpr int KEY_TEXT_WIDTH = 12;
constexpr int VKBD_DX = -10;  // the panel then sits beside the key rows
constexpr int VKBD_DY = -50;
const char* const LAYER_NAMES[KEYMAP_LAYERS] = {"standard", "left", "right"};
constexpr int32_t KEY_STEP_MIN = KEY_SHIFT_R;
constexpr int32_t KEY_STEP_MAX = CONSOLE_KEY_COUNT - 1;

struct KeyboardMenuState {
  bool open = false;
  bool vkbd_open = false;
  Keymap working = {};
  uint32_t previous = 0;  // the buttons of the last pass
  uint32_t accepted = 0;  // when that pass was taken
};
KeyboardMenuState keyboard;

// The release is seen here, not by the next pass: a second press of the
// same button that follows is a change, taken at once.
void wait_release() {
  buttons_wait_release();
  keyboard.previous = 0;
}

bool is_key_row(int entry) { return entry >= KEYBOARD_FIRST_KEY && entry <= KEYBOARD_LAST_KEY; }

void key_text(int32_t code, char* text, size_t size) {
  if (code >= 0 && code < CONSOLE_KEY_COUNT)
    std::snprintf(text, size, "%s", CONSOLE_KEY_NAMES[code]);
  else if (code == KEY_NONE)
    std::snprintf(text, size, "UNASSIGNED");
  else if (code == KEY_SHIFT_L)
    std::snprintf(text, size, "L MAPPING");
  else if (code == KEY_SHIFT_R)
    std::snprintf(text, size, "R MAPPING");
  else
    std::snprintf(text, size, "KEY %d", int(code));
}

// A shift button acts from the standard table alone; writing its role into
// the other two keeps every table showing and saving the button as what it
// does, whichever table is on screen.
void propagate_shifts(Keymap& tables) {
  for (int input = 0; input < HANDHELD_INPUT_COUNT; ++input) {
    const int32_t entry = tables[KEYMAP_NORMAL][input];
    if (entry != KEY_SHIFT_L && entry != KEY_SHIFT_R) continue;
    tables[KEYMAP_L][input] = entry;
    tables[KEYMAP_R][input] = entry;
  }
}

void refill_working() { std::memcpy(keyboard.working, keymap, sizeof keyboard.working); }

void apply_keyboard() {
  propagate_shifts(keyboard.working);
  std::memcpy(keymap, keyboard.working, sizeof keymap);
}

void show_layer(int step) {
  keyboard_menu_layer = KeymapLayer(wrap(keyboard_menu_layer + step, KEYMAP_LAYERS));
  propagate_shifts(keyboard.working);
}

void change_skin(int step) {
  const int count = int(quillet_skins.size());
  if (count == 0) return;
  skin_index = wrap(skin_index + (step > 0 ? 1 : -1), count);
  quillet_change_skin();
}

void step_key(int entry, int step) {
  int32_t& code = keyboard.working[keyboard_menu_layer][KEYBOARD_ROWS[entry].input];
  code += step;
  if (code < KEY_STEP_MIN) code = KEY_STEP_MAX;
  if (code > KEY_STEP_MAX) code = KEY_STEP_MIN;
}

void load_keyboard() {
  const int result = file_requester(FILE_KIND_KEYBOARD);
  keyboard.previous = 0;  // the requester leaves once the buttons are up
  if (result == 1) show_message(keyboard_menu_draw, "File loaded !", COLOUR_YELLOW);
  if (result == -1) show_message(keyboard_menu_draw, "Can't load file !", COLOUR_RED);
  // A failed load left the live tables alone; they are shown again either way.
  refill_working();
  keyboard_menu_layer = KEYMAP_NORMAL;
}

void save_keyboard_file() {
  apply_keyboard();
  if (save_keyboard() == 0)
    show_message(keyboard_menu_draw, "File saved !", COLOUR_YELLOW);
  else
    show_message(keyboard_menu_draw, "Can't save file !", COLOUR_RED);
}

// The live tables change while the message is up; the working copy follows.
void change_live_tables(const char* message, void (*change)()) {
  keyboard_menu_draw();
  ui_draw_text(MESSAGE_X, MESSAGE_Y, message, ui_map_rgb(COLOUR_RED));
  ui_flip();
  change();
  ticks_sleep_ms(PAUSE_MS);
  refill_working();
}

// step is +1 for RIGHT, -1 for LEFT and 0 for A and B.
Outcome run_keyboard_entry(int step) {
  const int entry = keyboard_menu_item;
  switch (entry) {
    case KEYBOARD_SKIN: change_skin(step); break;
    case KEYBOARD_MAPPING: show_layer(step > 0 ? +1 : -1); break;
    case KEYBOARD_LOAD: load_keyboard(); break;
    case KEYBOARD_SAVE: save_keyboard_file(); break;
    case KEYBOARD_HOTKEYS: change_live_tables("Set Hotkeys !", keymap_set_hotkeys); break;
    case KEYBOARD_RESET: change_live_tables("Reset Keyboard !", keymap_reset_defaults); break;
    case KEYBOARD_BACK: return Outcome::Apply;
    default:
      if (is_key_row(entry)) step_key(entry, step);
      break;
  }
  return Outcome::Stay;
}

// The first matching rule of the menu's buttons.
Outcome keyboard_act(uint32_t buttons) {
  if (buttons & BUTTON_LTRIGGER) {
    show_layer(-1);
    wait_release();
    return Outcome::Stay;
  }
  if (buttons & BUTTON_RTRIGGER) {
    show_layer(+1);
    wait_release();
    return Outcome::Stay;
  }
  if (buttons == BUTTON_RIGHT) return run_keyboard_entry(+1);
  if (buttons == BUTTON_LEFT) return run_keyboard_entry(-1);
  if (buttons == BUTTON_A || buttons == BUTTON_B) return run_keyboard_entry(0);
  if (buttons & BUTTON_UP) {
    keyboard_menu_item = wrap(keyboard_menu_item - 1, KEYBOARD_MENU_ITEM_COUNT);
    return Outcome::Stay;
  }
  if (buttons & BUTTON_DOWN) {
    keyboard_menu_item = wrap(keyboard_menu_item + 1, KEYBOARD_MENU_ITEM_COUNT);
    return Outcome::Stay;
  }
  if (buttons & BUTTON_Y) return Outcome::Discard;
  if (buttons & BUTTON_SELECT) return Outcome::Apply;
  if (buttons & BUTTON_START) {
    // What is typed goes into the highlighted row, so it must be a key row.
    if (!is_key_row(keyboard_menu_item)) keyboard_menu_item = KEYBOARD_FIRST_KEY;
    keyboard.vkbd_open = true;
  }
  return Outcome::Stay;
}

// The virtual keyboard takes every pass while it is open.
void keyboard_vkbd_pass(const ButtonState& state) {
  const int typed = quillet_input(state);
  if (typed == QUILLET_SELECT || typed == QUILLET_START) {
    wait_release();
    keyboard.vkbd_open = false;
    return;
  }
  if (typed <= QUILLET_START || !is_key_row(keyboard_menu_item)) return;
  const int code = vkbd_char_to_key(typed);
  if (code >= 0) keyboard.working[keyboard_menu_layer][KEYBOARD_ROWS[keyboard_menu_item].input] = code;
}

// Reads without waiting for a press: a change of the buttons is handled at
// once, an unchanged state (held or idle) again after 150 ms, so a held
// button repeats its step.
ButtonState poll_buttons() {
  ButtonState state;
  for (;;) {
    buttons_read(state);
    if ((state.mask & PAD_BITS) != keyboard.previous || state.time - keyboard.accepted > RepeatMemory::DELAY_US)
      break;
    ticks_sleep_ms(POLL_SLEEP_MS);
  }
  keyboard.previous = state.mask & PAD_BITS;
  keyboard.accepted = state.time;
  return state;
}

void draw_keyboard(const Keymap& tables) {
  ui_draw_help_background();
  for (int entry = 0; entry < KEYBOARD_MENU_ITEM_COUNT; ++entry) {
    const KeyboardRow& row = KEYBOARD_ROWS[entry];
    UiColour colour = entry == KEYBOARD_MAPPING ? COLOUR_GREEN : COLOUR_ITEM;
    if (entry == keyboard_menu_item) colour = COLOUR_SELECTED;
    const uint32_t pixel = ui_map_rgb(colour);
    ui_draw_text(LABEL_X, row.y, row.label, pixel);
    char text[40] = "";
    if (entry == KEYBOARD_SKIN) {
      if (skin_index >= 0 && skin_index < int(quillet_skins.size())) {
        const std::string& name = quillet_skins[size_t(skin_index)];
        std::snprintf(text, sizeof text, "%s", name.substr(0, name.find('/')).c_str());
      }
    } else if (entry == KEYBOARD_MAPPING) {
      std::snprintf(text, sizeof text, "%s", LAYER_NAMES[keyboard_menu_layer]);
      ui_pad_text(text, MAPPING_WIDTH);
    } else if (is_key_row(entry)) {
      key_text(tables[keyboard_menu_layer][row.input], text, sizeof text);
      ui_pad_text(text, KEY_TEXT_WIDTH);
    } else {
      continue;
    }
    ui_draw_text(KEYBOARD_VALUE_X, row.y, text, pixel);
  }
  ui_draw_game_title();
}

// ---------------------------------------------------------------- joystick

// clang-format off
enum JoystickEntry {
  JOYSTICK_PLAYER = 0, JOYSTICK_SWAP, JOYSTICK_PERIOD, JOYSTICK_AUTO_FIRE, JOYSTICK_BUTTON, JOYSTICK_LOAD,
  JOYSTICK_SAVE, JOYSTICK_RESET, JOYSTICK_BACK,
};
// clang-format on
constexpr int JOYSTICK_VALUES = JOYSTICK_BUTTON + 1;

enum class Shown { Player, YesNo, PlusOne, Button };

// A row without a value keeps the defaults after its row.
struct JoystickRow {
  const char* label;
  int y;
  int32_t Settings::*field = nullptr;
  Shown shown = Shown::YesNo;
  int width = 0;
};

const JoystickRow JOYSTICK_ROWS[JOYSTICK_MENU_ITEM_COUNT] = {
    {"Active Joystick    :", 5, &Settings::active_joystick, Shown::Player, 10},
    {"Swap Analog/Cursor :", 15, &Settings::psp_reverse_analog, Shown::YesNo, 4},
    {"Auto fire period   :", 25, &Settings::atari_auto_fire_period, Shown::PlusOne, 7},
    {"Auto fire mode     :", 35, &Settings::auto_fire_on, Shown::YesNo, 4},
    {"Auto fire button   :", 45, &Settings::atari_auto_fire_button, Shown::Button, 4},
    {"Load joystick", 65},
    {"Save joystick", 75},
    {"Reset joystick", 85},
    {"Back to Menu", 105},
};

constexpr int JOYSTICK_VALUE_X = 140;
constexpr int32_t PERIOD_MAX = 19;

struct JoystickCopy {
  int32_t value[JOYSTICK_VALUES] = {};
};


struct JoystickMenuState {
  bool open = false;
  JoystickCopy working;
  RepeatMemory repeat;
};
JoystickMenuState joystick;

JoystickCopy joystick_copy_of_record() {
  JoystickCopy copy;
  for (int entry = 0; entry < JOYSTICK_VALUES; ++entry)
    copy.value[entry] = settings.*JOYSTICK_ROWS[entry].field;
  return copy;
}

// The auto-fire mode and button go through the input module, which lets go
// of a fire press that auto-fire holds at that moment.
void apply_joystick() {
  const int32_t* value = joystick.working.value;
  settings.active_joystick = value[JOYSTICK_PLAYER];
  settings.psp_reverse_analog = value[JOYSTICK_SWAP];
  settings.atari_auto_fire_period = value[JOYSTICK_PERIOD];
  if (value[JOYSTICK_AUTO_FIRE] != settings.auto_fire_on) autofire_set_mode(value[JOYSTICK_AUTO_FIRE] != 0);
  if (value[JOYSTICK_BUTTON] != settings.atari_auto_fire_button) autofire_set_button(value[JOYSTICK_BUTTON]);
}

void joystick_value_text(const JoystickRow& row, int32_t value, char* text, size_t size) {
  switch (row.shown) {
    case Shown::Player: std::snprintf(text, size, "%s", value ? "player 2" : "player 1 "); break;
    case Shown::YesNo: std::snprintf(text, size, "%s", value ? "yes" : "no "); break;
    case Shown::PlusOne: std::snprintf(text, size, "%d", int(value) + 1); break;
    case Shown::Button: std::snprintf(text, size, "%s", value ? "2 " : "1 "); break;
  }
}

void draw_joystick(const JoystickCopy& shown) {
  ui_draw_help_background();
  for (int entry = 0; entry < JOYSTICK_MENU_ITEM_COUNT; ++entry) {
    const JoystickRow& row = JOYSTICK_ROWS[entry];
    const uint32_t colour = ui_map_rgb(entry == joystick_menu_item ? COLOUR_SELECTED : COLOUR_ITEM);
    ui_draw_text(LABEL_X, row.y, row.label, colour);
    if (!row.field) continue;
    char text[32];
    joystick_value_text(row, shown.value[entry], text, sizeof text);
    ui_pad_text(text, row.width);
    ui_draw_text(JOYSTICK_VALUE_X, row.y, text, colour);
  }
  ui_draw_game_title();
}

void load_joystick() {
  const int result = file_requester(FILE_KIND_JOYSTICK);
  if (result == 1) {
    show_message(joystick_menu_draw, "File loaded !", COLOUR_YELLOW);
    joystick.working = joystick_copy_of_record();
  } else if (result == -1) {
    show_message(joystick_menu_draw, "Can't load file !", COLOUR_RED);
  }
  joystick.repeat = RepeatMemory{};
}

void save_joystick_file() {
  apply_joystick();
  if (save_joystick() == 0)
    show_message(joystick_menu_draw, "File saved !", COLOUR_YELLOW);
  else
    show_message(joystick_menu_draw, "Can't save file !", COLOUR_RED);
  joystick.repeat = RepeatMemory{};
}

void reset_joystick() {
  joystick_menu_draw();
  ui_draw_text(MESSAGE_X, MESSAGE_Y, "Reset joystick !", ui_map_rgb(COLOUR_RED));
  ui_flip();
  joystick_reset();
  joystick.working = joystick_copy_of_record();
  ticks_sleep_ms(PAUSE_MS);
}

// step is +1 for RIGHT, -1 for LEFT and 0 for A and B.
Outcome run_joystick_entry(int step) {
  int32_t* value = joystick.working.value;
  switch (joystick_menu_item) {
    case JOYSTICK_PERIOD:
      if (step > 0 && value[JOYSTICK_PERIOD] < PERIOD_MAX) ++value[JOYSTICK_PERIOD];
      if (step <= 0 && value[JOYSTICK_PERIOD] > 0) --value[JOYSTICK_PERIOD];
      break;
    case JOYSTICK_PLAYER:
    case JOYSTICK_SWAP:
    case JOYSTICK_AUTO_FIRE:
    case JOYSTICK_BUTTON: value[joystick_menu_item] = value[joystick_menu_item] ? 0 : 1; break;
    case JOYSTICK_LOAD: load_joystick(); break;
    case JOYSTICK_SAVE: save_joystick_file(); break;
    case JOYSTICK_RESET: reset_joystick(); break;
    case JOYSTICK_BACK: return Outcome::Apply;
    default: break;
  }
  return Outcome::Stay;
}

// The first matching rule of the menu's buttons.
Outcome joystick_act(uint32_t buttons) {
  if (buttons & BUTTON_RTRIGGER) {
    // Everything but what this menu shows goes back to its reset value.
    settings_reset_with_message();
    return Outcome::Apply;
  }
  if (buttons == BUTTON_LEFT) return run_joystick_entry(-1);
  if (buttons == BUTTON_RIGHT) return run_joystick_entry(+1);
  if (buttons == BUTTON_B || buttons == BUTTON_A) return run_joystick_entry(0);
  if (buttons & BUTTON_UP) {
    joystick_menu_item = wrap(joystick_menu_item - 1, JOYSTICK_MENU_ITEM_COUNT);
    return Outcome::Stay;
  }
  if (buttons & BUTTON_DOWN) {
    joystick_menu_item = wrap(joystick_menu_item + 1, JOYSTICK_MENU_ITEM_COUNT);
    return Outcome::Stay;
  }
  if (buttons & BUTTON_Y) return Outcome::Discard;
  if (buttons & BUTTON_SELECT) return Outcome::Apply;
  return Outcome::Stay;
}

}  // namespace

void keyboard_menu() {
  buttons_wait_release();
  refill_working();
  keyboard.open = true;
  keyboard.vkbd_open = false;
  keyboard.previous = 0;
  keyboard.accepted = ticks_now_ms() * 1000u;  // the buttons' time stamps count the same way
  keyboard_menu_draw();
  Outcome outcome = Outcome::Stay;
  for (;;) {
    ui_flip();
    const ButtonState state = poll_buttons();
    if (keyboard.vkbd_open)
      keyboard_vkbd_pass(state);
    else
      outcome = keyboard_act(state.mask & PAD_BITS);
    if (outcome != Outcome::Stay) break;
    keyboard_menu_draw();
    if (keyboard.vkbd_open) {
      quillet_move(VKBD_DX, VKBD_DY);
      quillet_draw(settings.quillet_trans);
    }
  }
  if (outcome == Outcome::Apply) apply_keyboard();
  keyboard.open = false;
  buttons_wait_release();
}

void keyboard_menu_draw() { draw_keyboard(keyboard.open ? keyboard.working : keymap); }

int joystick_menu() {
  buttons_wait_release();
  joystick.working = joystick_copy_of_record();
  joystick.repeat = RepeatMemory{};
  joystick.open = true;
  Outcome outcome = Outcome::Stay;
  while (outcome == Outcome::Stay) {
    joystick_menu_draw();
    ui_flip();
    // Waiting sleeps between empty readings, like every menu: the handheld
    // is not kept busy while nothing is pressed.
    ButtonState state;
    buttons_wait_press(state);
    const uint32_t buttons = state.mask & PAD_BITS;
    if (!joystick.repeat.accept(buttons, state.time)) continue;
    outcome = joystick_act(buttons);
  }
  if (outcome == Outcome::Apply) apply_joystick();
  joystick.open = false;
  buttons_wait_release();
  ui_clear_display();
  return 1;
}

void joystick_menu_draw() { draw_joystick(joystick.open ? joystick.working : joystick_copy_of_record()); }

void keyboard_menu_reset_state() {
  keyboard_menu_item = KEYBOARD_LOAD;
  keyboard_menu_layer = KEYMAP_NORMAL;
  joystick_menu_item = JOYSTICK_LOAD;
  keyboard = KeyboardMenuState{};
  joystick = JoystickMenuState{};
}
