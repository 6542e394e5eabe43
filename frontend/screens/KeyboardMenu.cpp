#include "KeyboardMenu.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "Buttons.h"
#include "DesktopKeysMenu.h"
#include "FileRequester.h"
#include "KeyCodes.h"
#include "Menu.h"
#include "Profiles.h"
#include "Session.h"
#include "Settings.h"
#include "Toolkit.h"
#include "Vkbd.h"

namespace {

constexpr int LABEL_X = 10;
constexpr int MESSAGE_X = 180;
constexpr int MESSAGE_Y = 80;

void show_message(const char* text, UiColour colour) {
  menu_show_message(keyboard_menu_draw, MESSAGE_X, MESSAGE_Y, text, colour);
}

// clang-format off
enum KeyboardEntry {
  ENTRY_SKIN = 0, ENTRY_MAPPING, ENTRY_FIRST_KEY = 2, ENTRY_LAST_KEY = 16, ENTRY_DESKTOP_KEYS = 17,
  ENTRY_LOAD = 18, ENTRY_SAVE, ENTRY_HOTKEYS, ENTRY_RESET, ENTRY_BACK,
};
// clang-format on

}  // namespace

int keyboard_menu_item = ENTRY_LOAD;
KeymapLayer keyboard_menu_layer = KEYMAP_NORMAL;

namespace {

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
    {"Desktop Keys", 175, -1},
    {"Load Keyboard", 185, -1},
    {"Save Keyboard", 195, -1},
    {"Set Hotkeys", 205, -1},
    {"Reset Keyboard", 215, -1},
    {"Back to Menu", 225, -1},
};

constexpr int KEYBOARD_VALUE_X = 80;
constexpr int MAPPING_WIDTH = 20;
constexpr int KEY_TEXT_WIDTH = 13;   // "Select switch"
constexpr int LABEL_NAME_WIDTH = 9;  // the colon follows in the tenth column
constexpr int VKBD_DX = -10;         // the panel then sits beside the key rows
constexpr int VKBD_DY = -50;
const char* const LAYER_NAMES[KEYMAP_LAYERS] = {"standard", "left", "right"};
constexpr int32_t KEY_STEP_MIN = KEY_SHIFT_R;
constexpr int32_t KEY_STEP_MAX = CONSOLE_KEY_COUNT - 1;

struct KeyboardMenuState {
  bool open = false;
  bool vkbd_open = false;
  Keymap working = {};
  bool discard = false;        // left with Y: the working tables are thrown away
  bool awaiting_load = false;  // the requester is open to load a mapping file
};
KeyboardMenuState keyboard;

bool is_key_row(int entry) { return entry >= ENTRY_FIRST_KEY && entry <= ENTRY_LAST_KEY; }

void key_text(int32_t code, char* text, size_t size) {
  if (const char* label = console_key_label(code))
    std::snprintf(text, size, "%s", label);
  else
    std::snprintf(text, size, "code %d", int(code));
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

void refill_working() { std::memcpy(keyboard.working, session().keymap, sizeof keyboard.working); }

void apply_keyboard() {
  propagate_shifts(keyboard.working);
  std::memcpy(session().keymap, keyboard.working, sizeof session().keymap);
}

void show_layer(int step) {
  keyboard_menu_layer = KeymapLayer(menu_wrap(keyboard_menu_layer + step, KEYMAP_LAYERS));
  propagate_shifts(keyboard.working);
}

void change_skin(int step) {
  const int count = int(vkbd_skins.size());
  if (count == 0) return;
  vkbd_skin_index = menu_wrap(vkbd_skin_index + (step > 0 ? 1 : -1), count);
  vkbd_change_skin();
}

void step_key(int entry, int step) {
  int32_t& code = keyboard.working[keyboard_menu_layer][KEYBOARD_ROWS[entry].input];
  code += step;
  if (code < KEY_STEP_MIN) code = KEY_STEP_MAX;
  if (code > KEY_STEP_MAX) code = KEY_STEP_MIN;
}

// The requester loads the file; the menu reports it once the requester closes.
void load_keyboard() {
  if (file_requester_open_load(FILE_KIND_KEYBOARD)) keyboard.awaiting_load = true;
}

// After a screen the menu opened: the requester's load is reported, the
// desktop keys page needs nothing.
MenuStep keyboard_menu_resume() {
  if (!keyboard.awaiting_load) return MenuStep::Stay;
  keyboard.awaiting_load = false;
  const int result = file_requester_load_result();
  if (result == 1) show_message("File loaded !", COLOUR_YELLOW);
  if (result == -1) show_message("Can't load file !", COLOUR_RED);
  // A failed load left the live tables alone; they are shown again either way.
  refill_working();
  keyboard_menu_layer = KEYMAP_NORMAL;
  return MenuStep::Stay;
}

void save_keyboard_file() {
  apply_keyboard();
  if (save_keyboard())
    show_message("File saved !", COLOUR_YELLOW);
  else
    show_message("Can't save file !", COLOUR_RED);
}

// The live tables change while the message is up; the working copy follows.
void change_live_tables(const char* message, void (*change)()) {
  menu_show_while(keyboard_menu_draw, MESSAGE_X, MESSAGE_Y, message, COLOUR_RED, change);
  refill_working();
}

// step is +1 for RIGHT, -1 for LEFT and 0 for A and B.
MenuStep run_keyboard_entry(int step) {
  const int entry = keyboard_menu_item;
  switch (entry) {
    case ENTRY_SKIN: change_skin(step); break;
    case ENTRY_MAPPING: show_layer(step > 0 ? +1 : -1); break;
    case ENTRY_DESKTOP_KEYS:
      if (step == 0) desktop_keys_menu_open();
      break;
    case ENTRY_LOAD: load_keyboard(); break;
    case ENTRY_SAVE: save_keyboard_file(); break;
    case ENTRY_HOTKEYS: change_live_tables("Set Hotkeys !", keymap_set_hotkeys); break;
    case ENTRY_RESET: change_live_tables("Reset Keyboard !", keymap_reset_defaults); break;
    case ENTRY_BACK: return MenuStep::Leave;
    default:
      if (is_key_row(entry)) step_key(entry, step);
      break;
  }
  return MenuStep::Stay;
}

// The first matching rule of the menu's buttons.
MenuStep keyboard_act(uint32_t buttons) {
  if (buttons & BUTTON_LTRIGGER) {
    show_layer(-1);
    menu_await_release();
    return MenuStep::Stay;
  }
  if (buttons & BUTTON_RTRIGGER) {
    show_layer(+1);
    menu_await_release();
    return MenuStep::Stay;
  }
  if (buttons == BUTTON_RIGHT) return run_keyboard_entry(+1);
  if (buttons == BUTTON_LEFT) return run_keyboard_entry(-1);
  if (buttons == BUTTON_A || buttons == BUTTON_B) return run_keyboard_entry(0);
  if (menu_move_highlight(buttons, keyboard_menu_item, KEYBOARD_MENU_ITEM_COUNT)) return MenuStep::Stay;
  if (buttons & (BUTTON_Y | BUTTON_SELECT)) return menu_leave_applying(buttons, keyboard.discard);
  if (buttons & BUTTON_START) {
    // What is typed goes into the highlighted row, so it must be a key row.
    if (!is_key_row(keyboard_menu_item)) keyboard_menu_item = ENTRY_FIRST_KEY;
    keyboard.vkbd_open = true;
  }
  return MenuStep::Stay;
}

// The virtual keyboard takes every pass while it is open.
void keyboard_vkbd_pass(const ButtonState& state) {
  const int typed = vkbd_input(state);
  if (typed == VKBD_SELECT || typed == VKBD_START) {
    menu_await_release();
    keyboard.vkbd_open = false;
    return;
  }
  if (typed <= VKBD_START || !is_key_row(keyboard_menu_item)) return;
  const int code = vkbd_char_to_key(typed);
  if (code >= 0) keyboard.working[keyboard_menu_layer][KEYBOARD_ROWS[keyboard_menu_item].input] = code;
}

// A key row's label: on the desktop the key that presses its button, as the
// player set it on the desktop keys page, since the handheld's button names
// mean nothing at a keyboard; the stick's rows and the handheld keep theirs.
std::string row_label(const KeyboardRow& row) {
  if (row.input < 0 || row.input >= KEYED_INPUT_COUNT || platform_key_uses_scancode()) return row.label;
  std::string label = ui_fit_text(button_play_key_name(row.input), LABEL_NAME_WIDTH);
  label.resize(LABEL_NAME_WIDTH, ' ');
  return label + ":";
}

void draw_keyboard(const Keymap& tables) {
  ui_draw_help_background();
  for (int entry = 0; entry < KEYBOARD_MENU_ITEM_COUNT; ++entry) {
    const KeyboardRow& row = KEYBOARD_ROWS[entry];
    UiColour colour = entry == ENTRY_MAPPING ? COLOUR_GREEN : COLOUR_ITEM;
    if (entry == keyboard_menu_item) colour = COLOUR_SELECTED;
    const uint32_t pixel = ui_map_rgb(colour);
    ui_draw_text(LABEL_X, row.y, row_label(row).c_str(), pixel);
    char text[40] = "";
    if (entry == ENTRY_SKIN) {
      if (vkbd_skin_index >= 0 && vkbd_skin_index < int(vkbd_skins.size())) {
        const std::string& name = vkbd_skins[size_t(vkbd_skin_index)];
        std::snprintf(text, sizeof text, "%s", name.substr(0, name.find('/')).c_str());
      }
    } else if (entry == ENTRY_MAPPING) {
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
  ui_draw_game_title(session().game_name);
}

}  // namespace

MenuStep keyboard_menu_step(const ButtonState& state) {
  if (!keyboard.vkbd_open) return keyboard_act(state.mask);
  keyboard_vkbd_pass(state);
  return MenuStep::Stay;
}

namespace {
void keyboard_menu_leave() {
  if (!keyboard.discard) apply_keyboard();
  keyboard.open = false;
  menu_await_release();
}
const MenuScreen KEYBOARD_SCREEN = {MenuReading::Changes, keyboard_menu_draw, keyboard_menu_step,
                                    keyboard_menu_leave, keyboard_menu_resume};
}  // namespace

bool keyboard_menu_open() {
  menu_await_release();
  refill_working();
  keyboard.open = true;
  keyboard.vkbd_open = false;
  keyboard.discard = false;
  keyboard.awaiting_load = false;
  return menu_open(KEYBOARD_SCREEN);
}

void keyboard_menu_draw() {
  draw_keyboard(keyboard.open ? keyboard.working : session().keymap);
  if (!keyboard.vkbd_open) return;
  vkbd_move(VKBD_DX, VKBD_DY);
  vkbd_draw(session().settings.keyboard_see_through);
}

void keyboard_menu_reset_state() {
  keyboard_menu_item = ENTRY_LOAD;
  keyboard_menu_layer = KEYMAP_NORMAL;
  keyboard = KeyboardMenuState{};
}
