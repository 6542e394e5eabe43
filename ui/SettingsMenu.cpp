#include "SettingsMenu.h"

#include <cstdint>
#include <cstdio>

#include "Buttons.h"
#include "Device.h"
#include "FileRequester.h"
#include "Input.h"
#include "Menu.h"
#include "Platform.h"
#include "Profiles.h"
#include "Session.h"
#include "Settings.h"
#include "Toolkit.h"
#include "Video.h"

namespace {

// The value entries come first, in the order the settings table numbers them;
// the four actions follow.
enum Entry { ENTRY_AUTO_FIRE = 9, ENTRY_LOAD = 16, ENTRY_SAVE, ENTRY_RESET, ENTRY_BACK };
constexpr int VALUE_ENTRIES = ENTRY_LOAD;

}  // namespace

int settings_menu_item = ENTRY_LOAD;

namespace {

struct ActionRow {
  const char* label;
  int y;
};
const ActionRow ACTIONS[SETTINGS_MENU_ITEM_COUNT - VALUE_ENTRIES] = {
    {"Load settings", 165},
    {"Save settings", 175},
    {"Reset settings", 185},
    {"Back to Menu", 205},
};

constexpr int LABEL_X = 10;
constexpr int VALUE_TOP = 5;  // value entry k is drawn at VALUE_TOP + 10 k
constexpr int ROW_HEIGHT = 10;
// Below the last action, clear of every row.
constexpr int MESSAGE_X = 10;
constexpr int MESSAGE_Y = 220;

// One value per entry that has one, in entry order.
struct WorkingCopy {
  int32_t value[VALUE_ENTRIES] = {};
};

struct SettingsMenuState {
  bool open = false;
  WorkingCopy working;
  bool discard = false;  // left with Y: the working copy is thrown away
};
SettingsMenuState menu;

const SettingRow& value_row(int entry) { return *setting_row_for_entry(entry); }

bool entry_shown(int entry) { return entry >= VALUE_ENTRIES || setting_entry_shown(entry); }

// The rows shown close up: a value entry's row counts the shown entries before it.
int value_row_y(int entry) {
  int row = 0;
  for (int before = 0; before < entry; ++before)
    if (entry_shown(before)) ++row;
  return VALUE_TOP + ROW_HEIGHT * row;
}

// UP and DOWN step over the entries this machine does not show.
bool move_highlight(uint32_t buttons) {
  int item = settings_menu_item;
  if (!menu_move_highlight(buttons, item, SETTINGS_MENU_ITEM_COUNT)) return false;
  const int direction = (buttons & BUTTON_UP) ? -1 : +1;
  while (!entry_shown(item)) item = menu_wrap(item + direction, SETTINGS_MENU_ITEM_COUNT);
  settings_menu_item = item;
  return true;
}

WorkingCopy copy_of_record() {
  WorkingCopy copy;
  for (int entry = 0; entry < VALUE_ENTRIES; ++entry)
    copy.value[entry] = session().settings.*value_row(entry).field;
  return copy;
}

void apply_clock() {
  if (session().settings.cpu_clock_mhz == session().settings.clock_applied) return;
  clock_set_mhz(session().settings.cpu_clock_mhz);
  session().settings.clock_applied = session().settings.cpu_clock_mhz;
}

// Everything the record holds takes effect at once: the sound, the limiter
// and the frame-rate display are read from it on every frame; the skip count
// starts over; the auto-fire switch goes through the input module so that a
// fire press it holds is let go; the clock is reprogrammed only on a change.
// The region reaches the console as play resumes (television_follow).
void apply_working_copy() {
  const WorkingCopy& working = menu.working;
  for (int entry = 0; entry < VALUE_ENTRIES; ++entry)
    if (entry != ENTRY_AUTO_FIRE) session().settings.*value_row(entry).field = working.value[entry];
  video_reset_skip();
  if (working.value[ENTRY_AUTO_FIRE] != session().settings.auto_fire_on)
    autofire_set_mode(working.value[ENTRY_AUTO_FIRE] != 0);
  apply_clock();
}

void value_text(const SettingRow& row, int32_t value, char* text, size_t size) {
  switch (row.shown) {
    case SettingShown::YesNo: std::snprintf(text, size, "%s", value ? "yes" : "no "); break;
    case SettingShown::Limiter:
      if (value == 0)
        std::snprintf(text, size, "no");
      else
        std::snprintf(text, size, "%d fps", int(value));
      break;
    case SettingShown::Number: std::snprintf(text, size, "%d", int(value)); break;
    case SettingShown::Normal: std::snprintf(text, size, "normal"); break;
    case SettingShown::Transparency: std::snprintf(text, size, "%s", value ? "transparent" : "opaque"); break;
    case SettingShown::PlusOne: std::snprintf(text, size, "%d", int(value) + 1); break;
    case SettingShown::Player: std::snprintf(text, size, "%s", value ? "player 2" : "player 1 "); break;
    case SettingShown::Device:
      std::snprintf(text, size, "%s",
                    value >= 0 && value < CONTROLLER_COUNT ? CONTROLLER_NAMES[value] : AUTO_NAME);
      break;
    case SettingShown::Region:
      std::snprintf(text, size, "%s", value == 1 ? "NTSC" : value == 2 ? "PAL" : "Auto");
      break;
    case SettingShown::None: text[0] = '\0'; break;
  }
}

void draw(const WorkingCopy& shown) {
  ui_draw_help_background();
  for (int entry = 0; entry < SETTINGS_MENU_ITEM_COUNT; ++entry) {
    if (!entry_shown(entry)) continue;
    const uint32_t colour = ui_map_rgb(entry == settings_menu_item ? COLOUR_SELECTED : COLOUR_ITEM);
    if (entry >= VALUE_ENTRIES) {
      const ActionRow& action = ACTIONS[entry - VALUE_ENTRIES];
      ui_draw_text(LABEL_X, action.y, action.label, colour);
      continue;
    }
    const SettingRow& row = value_row(entry);
    const int y = value_row_y(entry);
    ui_draw_text(LABEL_X, y, row.label, colour);
    char text[32];
    value_text(row, shown.value[entry], text, sizeof text);
    ui_pad_text(text, row.width);
    ui_draw_text(row.value_x, y, text, colour);
  }
  ui_draw_game_title();
}

void show_message(const char* text, UiColour colour) {
  menu_show_message(settings_menu_draw, MESSAGE_X, MESSAGE_Y, text, colour);
}

int32_t clamp(int32_t value, int32_t min, int32_t max) {
  return value < min ? min : value > max ? max : value;
}

// direction is +1 for RIGHT and -1 for LEFT, A and B.
void step_value(int entry, int direction) {
  const SettingRow& row = value_row(entry);
  int32_t& value = menu.working.value[entry];
  switch (row.step) {
    case SettingStep::Toggle: value = value ? 0 : 1; break;
    case SettingStep::Wrap:  // a list of choices, such as the port devices
      value += direction;
      if (value > row.max) value = row.min;
      if (value < row.min) value = row.max;
      break;
    case SettingStep::Clamp: value = clamp(value + direction * row.stride, row.min, row.max); break;
    case SettingStep::Zero: value = 0; break;
    case SettingStep::None: break;
  }
}

// The requester loads the file; the menu reports it once the requester closes.
void load_settings() { file_requester_open_load(FILE_KIND_SETTINGS); }

MenuStep report_loaded_settings() {
  const int result = file_requester_load_result();
  if (result == 1) {
    show_message("File loaded !", COLOUR_YELLOW);
    menu.working = copy_of_record();
  } else if (result == -1) {
    show_message("Can't load file !", COLOUR_RED);
  }
  return MenuStep::Stay;
}

void save_settings_file() {
  apply_working_copy();
  if (save_settings())
    show_message("File saved !", COLOUR_YELLOW);
  else
    show_message("Can't save file !", COLOUR_RED);
  menu_forget_repeat();
}

MenuStep run_entry(int direction) {
  switch (settings_menu_item) {
    case ENTRY_LOAD: load_settings(); return MenuStep::Stay;
    case ENTRY_SAVE: save_settings_file(); return MenuStep::Stay;
    case ENTRY_RESET: settings_reset_with_message(); return MenuStep::Stay;
    case ENTRY_BACK: return MenuStep::Leave;
    default: step_value(settings_menu_item, direction); return MenuStep::Stay;
  }
}

}  // namespace

// The first matching rule of the menu's buttons.
MenuStep settings_menu_step(const ButtonState& state) {
  const uint32_t buttons = state.mask;
  if (buttons & BUTTON_RTRIGGER) {
    settings_reset_with_message();
    return MenuStep::Leave;
  }
  if (buttons == BUTTON_RIGHT) return run_entry(+1);
  if (buttons == BUTTON_LEFT || buttons == BUTTON_A || buttons == BUTTON_B) return run_entry(-1);
  if (move_highlight(buttons)) return MenuStep::Stay;
  if (buttons & (BUTTON_Y | BUTTON_SELECT)) return menu_leave_applying(buttons, menu.discard);
  return MenuStep::Stay;
}

namespace {
void settings_menu_leave() {
  if (!menu.discard) apply_working_copy();
  menu.open = false;
  buttons_wait_release();
  ui_clear_display();
}
const MenuScreen SETTINGS_SCREEN = {MenuReading::Presses, settings_menu_draw, settings_menu_step,
                                    settings_menu_leave, report_loaded_settings};
}  // namespace

bool settings_menu_open() {
  buttons_wait_release();
  menu.working = copy_of_record();
  menu.open = true;
  menu.discard = false;
  return menu_open(SETTINGS_SCREEN);
}

void settings_menu() {
  if (settings_menu_open()) menu_run_opened();
}

void settings_menu_draw() { draw(menu.open ? menu.working : copy_of_record()); }

void settings_reset_with_message() {
  menu_show_while(settings_menu_draw, MESSAGE_X, MESSAGE_Y, "Reset Settings !", COLOUR_RED, [] {
    reset_settings();
    menu.working = copy_of_record();
  });
}

// Replacing the whole state also clears open, so the next draw shows the record.
void settings_menu_reset_state() {
  settings_menu_item = ENTRY_LOAD;
  menu = SettingsMenuState{};
}
