#include "JoystickMenu.h"

#include <cstdint>
#include <cstdio>

#include "FileRequester.h"
#include "Input.h"
#include "Profiles.h"
#include "Session.h"
#include "Settings.h"
#include "SettingsMenu.h"
#include "Toolkit.h"

namespace {

constexpr int LABEL_X = 10;
constexpr int MESSAGE_X = 180;
constexpr int MESSAGE_Y = 80;

void show_message(const char* text, UiColour colour) {
  menu_show_message(joystick_menu_draw, MESSAGE_X, MESSAGE_Y, text, colour);
}

// clang-format off
enum JoystickEntry {
  ENTRY_PLAYER = 0, ENTRY_SWAP, ENTRY_PERIOD, ENTRY_AUTO_FIRE, ENTRY_BUTTON, ENTRY_LOAD,
  ENTRY_SAVE, ENTRY_RESET, ENTRY_BACK,
};
// clang-format on
constexpr int JOYSTICK_VALUES = ENTRY_BUTTON + 1;

}  // namespace

int joystick_menu_item = ENTRY_LOAD;

namespace {

enum class Shown { Player, YesNo, Number, Button };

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
    {"Swap Analog/Cursor :", 15, &Settings::swap_analog, Shown::YesNo, 4},
    {"Auto fire period   :", 25, &Settings::auto_fire_period, Shown::Number, 7},
    {"Auto fire mode     :", 35, &Settings::auto_fire_on, Shown::YesNo, 4},
    {"Auto fire button   :", 45, &Settings::auto_fire_button, Shown::Button, 4},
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
  bool discard = false;  // left with Y: the working copy is thrown away
};
JoystickMenuState joystick;

JoystickCopy joystick_copy_of_record() {
  JoystickCopy copy;
  for (int entry = 0; entry < JOYSTICK_VALUES; ++entry)
    copy.value[entry] = session().settings.*JOYSTICK_ROWS[entry].field;
  return copy;
}

// The auto-fire mode and button go through the input module, which lets go
// of a fire press that auto-fire holds at that moment.
void apply_joystick() {
  const int32_t* value = joystick.working.value;
  session().settings.active_joystick = value[ENTRY_PLAYER];
  session().settings.swap_analog = value[ENTRY_SWAP];
  session().settings.auto_fire_period = value[ENTRY_PERIOD];
  if (value[ENTRY_AUTO_FIRE] != session().settings.auto_fire_on)
    autofire_set_mode(value[ENTRY_AUTO_FIRE] != 0);
  if (value[ENTRY_BUTTON] != session().settings.auto_fire_button) autofire_set_button(value[ENTRY_BUTTON]);
}

void joystick_value_text(const JoystickRow& row, int32_t value, char* text, size_t size) {
  switch (row.shown) {
    case Shown::Player: std::snprintf(text, size, "%s", value ? "player 2" : "player 1 "); break;
    case Shown::YesNo: std::snprintf(text, size, "%s", value ? "yes" : "no "); break;
    case Shown::Number: std::snprintf(text, size, "%d", int(value)); break;  // as the files keep it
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
  ui_draw_game_title(session().game_name);
}

// The requester loads the file; the menu reports it once the requester closes.
void load_joystick() { file_requester_open_load(FILE_KIND_JOYSTICK); }

MenuStep report_loaded_joystick() {
  const int result = file_requester_load_result();
  if (result == 1) {
    show_message("File loaded !", COLOUR_YELLOW);
    joystick.working = joystick_copy_of_record();
  } else if (result == -1) {
    show_message("Can't load file !", COLOUR_RED);
  }
  return MenuStep::Stay;
}

void save_joystick_file() {
  apply_joystick();
  if (save_joystick())
    show_message("File saved !", COLOUR_YELLOW);
  else
    show_message("Can't save file !", COLOUR_RED);
  menu_forget_repeat();
}

void reset_joystick() {
  menu_show_while(joystick_menu_draw, MESSAGE_X, MESSAGE_Y, "Reset joystick !", COLOUR_RED, [] {
    joystick_reset();
    joystick.working = joystick_copy_of_record();
  });
}

// step is +1 for RIGHT, -1 for LEFT and 0 for A and B.
MenuStep run_joystick_entry(int step) {
  int32_t* value = joystick.working.value;
  switch (joystick_menu_item) {
    case ENTRY_PERIOD:
      if (step > 0 && value[ENTRY_PERIOD] < PERIOD_MAX) ++value[ENTRY_PERIOD];
      if (step <= 0 && value[ENTRY_PERIOD] > 0) --value[ENTRY_PERIOD];
      break;
    case ENTRY_PLAYER:
    case ENTRY_SWAP:
    case ENTRY_AUTO_FIRE:
    case ENTRY_BUTTON: value[joystick_menu_item] = value[joystick_menu_item] ? 0 : 1; break;
    case ENTRY_LOAD: load_joystick(); break;
    case ENTRY_SAVE: save_joystick_file(); break;
    case ENTRY_RESET: reset_joystick(); break;
    case ENTRY_BACK: return MenuStep::Leave;
    default: break;
  }
  return MenuStep::Stay;
}

}  // namespace

// The first matching rule of the menu's buttons.
MenuStep joystick_menu_step(const ButtonState& state) {
  const uint32_t buttons = state.mask;
  if (buttons & BUTTON_RTRIGGER) {
    // Everything but what this menu shows goes back to its reset value.
    settings_reset_with_message();
    return MenuStep::Leave;
  }
  if (buttons == BUTTON_LEFT) return run_joystick_entry(-1);
  if (buttons == BUTTON_RIGHT) return run_joystick_entry(+1);
  if (buttons == BUTTON_B || buttons == BUTTON_A) return run_joystick_entry(0);
  if (menu_move_highlight(buttons, joystick_menu_item, JOYSTICK_MENU_ITEM_COUNT)) return MenuStep::Stay;
  if (buttons & (BUTTON_Y | BUTTON_SELECT)) return menu_leave_applying(buttons, joystick.discard);
  return MenuStep::Stay;
}

namespace {
void joystick_menu_leave() {
  if (!joystick.discard) apply_joystick();
  joystick.open = false;
  menu_await_release();
  ui_clear_display();
}
const MenuScreen JOYSTICK_SCREEN = {MenuReading::Presses, joystick_menu_draw, joystick_menu_step,
                                    joystick_menu_leave, report_loaded_joystick};
}  // namespace

bool joystick_menu_open() {
  menu_await_release();
  joystick.working = joystick_copy_of_record();
  joystick.open = true;
  joystick.discard = false;
  return menu_open(JOYSTICK_SCREEN);
}

void joystick_menu_draw() { draw_joystick(joystick.open ? joystick.working : joystick_copy_of_record()); }

void joystick_menu_reset_state() {
  joystick_menu_item = ENTRY_LOAD;
  joystick = JoystickMenuState{};
}
