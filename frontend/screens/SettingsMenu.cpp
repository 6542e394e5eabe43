#include "SettingsMenu.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "Buttons.h"
#include "Device.h"
#include "FileRequester.h"
#include "Font.h"
#include "Input.h"
#include "Menu.h"
#include "Platform.h"
#include "Profiles.h"
#include "Session.h"
#include "Settings.h"
#include "Television.h"
#include "Toolkit.h"
#include "Video.h"

namespace {

struct ActionLine {
  SettingsMenuAction action;
  const char* label;
  int gap_before;  // blank lines above it
};
const ActionLine ACTIONS[] = {
    {SettingsMenuAction::Load, "Load settings", 0},
    {SettingsMenuAction::Save, "Save settings", 0},
    {SettingsMenuAction::Reset, "Reset settings", 0},
    {SettingsMenuAction::Back, "Back to Menu", 1},
};
constexpr int ACTION_COUNT = int(sizeof ACTIONS / sizeof ACTIONS[0]);

constexpr int LABEL_X = 10;
constexpr int MARK_X = 2;     // the margin left of the labels
constexpr int VALUE_X = 140;  // one value column for every row
constexpr int TOP_Y = 5;
constexpr int LINE_HEIGHT = FONT_HEIGHT;
// The message line, below every line the list shows.
constexpr int MESSAGE_X = 10;
constexpr int MESSAGE_Y = 220;
constexpr int VISIBLE_LINES = (MESSAGE_Y - TOP_Y) / LINE_HEIGHT;

// What a yes to the question up does.
enum class Question { None, RegionThenLeave, RegionThenSave };

struct SettingsMenuState {
  bool open = false;
  // The rows laid out: the settings table's, or a test's own.
  const SettingRow* rows = SETTING_ROWS;
  int row_count = SETTING_ROW_COUNT;
  std::vector<int32_t> working;  // one value per row, the working copy
  bool discard = false;          // left with Y: the working copy is thrown away
  int first_line = 0;            // the list's line drawn at the top
  Question question = Question::None;
};
SettingsMenuState menu;

// One item of the list: a setting's row (by its index in the rows) or an action.
struct Item {
  int row = -1;
  int action = -1;
  int line = 0;  // its line in the whole list
};

std::vector<Item> list_items() {
  std::vector<Item> items;
  int line = 0;
  for (int k = 0; k < menu.row_count; ++k)
    if (setting_shown_in_menu(menu.rows[k])) items.push_back({k, -1, line++});
  for (int a = 0; a < ACTION_COUNT; ++a) {
    line += ACTIONS[a].gap_before;
    items.push_back({-1, a, line++});
  }
  return items;
}

int item_count() { return int(list_items().size()); }

int action_item(SettingsMenuAction action) {
  const std::vector<Item> items = list_items();
  for (int k = 0; k < int(items.size()); ++k)
    if (items[k].action >= 0 && ACTIONS[items[k].action].action == action) return k;
  return 0;
}

// The first line drawn moves only as far as the highlight needs.
void follow_highlight(const std::vector<Item>& items) {
  if (settings_menu_item < 0 || settings_menu_item >= int(items.size())) return;
  const int line = items[size_t(settings_menu_item)].line;
  if (line < menu.first_line) menu.first_line = line;
  if (line >= menu.first_line + VISIBLE_LINES) menu.first_line = line - VISIBLE_LINES + 1;
}

bool move_highlight(uint32_t buttons) {
  int item = settings_menu_item;
  if (!menu_move_highlight(buttons, item, item_count())) return false;
  settings_menu_item = item;
  return true;
}

std::vector<int32_t> copy_of_record() {
  std::vector<int32_t> copy(size_t(menu.row_count));
  for (int k = 0; k < menu.row_count; ++k) copy[size_t(k)] = session().settings.*menu.rows[k].field;
  return copy;
}

int32_t working_value(int32_t Settings::*field, int32_t otherwise) {
  for (int k = 0; k < menu.row_count; ++k)
    if (menu.rows[k].field == field) return menu.working[size_t(k)];
  return otherwise;
}

void apply_clock() {
  if (session().settings.cpu_clock_mhz == session().clock_applied) return;
  clock_set_mhz(session().settings.cpu_clock_mhz);
  session().clock_applied = session().settings.cpu_clock_mhz;
}

// Everything the record holds takes effect at once: the sound, the limiter
// and the frame-rate display are read from it on every frame; the skip count
// starts over; the auto-fire switch goes through the input module so that a
// fire press it holds is let go; the clock is reprogrammed only on a change.
// The region reaches the console as play resumes (television_follow).
void apply_working_copy() {
  const int32_t auto_fire = working_value(&Settings::auto_fire_on, session().settings.auto_fire_on);
  for (int k = 0; k < menu.row_count; ++k)
    if (menu.rows[k].field != &Settings::auto_fire_on)
      session().settings.*menu.rows[k].field = menu.working[size_t(k)];
  video_reset_skip();
  if (auto_fire != session().settings.auto_fire_on) autofire_set_mode(auto_fire != 0);
  apply_clock();
}

// The frame rate of the console playing: the limiter's top.
int32_t console_rate() { return int32_t(session().console().framesPerSecond()); }

const char* region_name(int32_t value) { return value == 1 ? "NTSC" : value == 2 ? "PAL" : "Auto"; }

void value_text(const SettingRow& row, int32_t value, char* text, size_t size) {
  switch (row.shown) {
    case SettingShown::YesNo: std::snprintf(text, size, "%s", value ? "yes" : "no "); break;
    case SettingShown::Limiter:
      // A limit at or above the console's rate is the console's rate: 50 for PAL.
      if (value <= 0)
        std::snprintf(text, size, "no");
      else
        std::snprintf(text, size, "%d fps", int(value < console_rate() ? value : console_rate()));
      break;
    case SettingShown::Number: std::snprintf(text, size, "%d", int(value)); break;
    case SettingShown::Normal: std::snprintf(text, size, "normal"); break;
    case SettingShown::Transparency: std::snprintf(text, size, "%s", value ? "transparent" : "opaque"); break;
    case SettingShown::Player: std::snprintf(text, size, "%s", value ? "player 2" : "player 1 "); break;
    case SettingShown::Device:
      std::snprintf(text, size, "%s",
                    value >= 0 && value < CONTROLLER_COUNT ? CONTROLLER_NAMES[value] : AUTO_NAME);
      break;
    case SettingShown::Region: std::snprintf(text, size, "%s", region_name(value)); break;
    case SettingShown::None: text[0] = '\0'; break;
  }
}

// "Restart in PAL ? press <B's key> to confirm !"
const char* region_question() {
  static char text[64];
  const int32_t region = working_value(&Settings::region, session().settings.region);
  const bool pal = television_system_for(region) == TvSystem::Pal;
  std::snprintf(text, sizeof text, "Restart in %s ? %s", pal ? "PAL" : "NTSC", menu_confirm_prompt());
  return text;
}

void draw(const std::vector<int32_t>& shown) {
  ui_draw_help_background();
  const std::vector<Item> items = list_items();
  follow_highlight(items);
  for (int k = 0; k < int(items.size()); ++k) {
    const Item& item = items[size_t(k)];
    const int line = item.line - menu.first_line;
    if (line < 0 || line >= VISIBLE_LINES) continue;
    const int y = TOP_Y + LINE_HEIGHT * line;
    const uint32_t colour = ui_map_rgb(k == settings_menu_item ? COLOUR_SELECTED : COLOUR_ITEM);
    if (item.action >= 0) {
      ui_draw_text(LABEL_X, y, ACTIONS[item.action].label, colour);
      continue;
    }
    const SettingRow& row = menu.rows[item.row];
    ui_draw_text(LABEL_X, y, row.label, colour);
    char text[32];
    value_text(row, shown[size_t(item.row)], text, sizeof text);
    ui_pad_text(text, row.width);
    ui_draw_text(VALUE_X, y, text, colour);
  }
  // Marks in the margin where the list goes on past the top or the bottom.
  const uint32_t mark = ui_map_rgb(COLOUR_ITEM);
  if (menu.first_line > 0) ui_draw_text(MARK_X, TOP_Y, "^", mark);
  if (!items.empty() && items.back().line >= menu.first_line + VISIBLE_LINES)
    ui_draw_text(MARK_X, TOP_Y + LINE_HEIGHT * (VISIBLE_LINES - 1), "v", mark);
  if (menu.question != Question::None)
    ui_draw_text(MESSAGE_X, MESSAGE_Y, region_question(), ui_map_rgb(COLOUR_RED));
  ui_draw_game_title(session().game_name);
}

void show_message(const char* text, UiColour colour) {
  menu_show_message(settings_menu_draw, MESSAGE_X, MESSAGE_Y, text, colour);
}

int32_t clamp(int32_t value, int32_t min, int32_t max) {
  return value < min ? min : value > max ? max : value;
}

// direction is +1 for RIGHT and -1 for LEFT, A and B.
void step_value(const SettingRow& row, int32_t& value, int direction) {
  switch (row.step) {
    case SettingStep::Toggle: value = value ? 0 : 1; break;
    case SettingStep::Wrap:  // a list of choices, such as the port devices
      value += direction;
      if (value > row.max) value = row.min;
      if (value < row.min) value = row.max;
      break;
    case SettingStep::Clamp: value = clamp(value + direction * row.stride, row.min, row.max); break;
    case SettingStep::Rate: {
      // Up to the console's rate, which is kept as max: the same setting
      // then runs NTSC games at 60 and PAL ones at 50.
      const int32_t top = clamp(console_rate(), row.min, row.max);
      value = clamp(clamp(value, row.min, top) + direction * row.stride, row.min, top);
      if (value == top) value = row.max;
      break;
    }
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

// A working Region that would start the game again is applied only once the
// player has said yes: one stepped to, one a reset or a loaded file brought.
bool region_needs_asking() {
  return television_region_restarts(working_value(&Settings::region, session().settings.region));
}

// The choice the console runs on, as the setting numbers it.
int32_t region_in_force() { return int32_t(session().console().state.region_choice); }

void ask(Question question) {
  menu.question = question;
  menu_await_release();
}

// B applies the working copy, the region with it; any other press keeps the
// menu open with the Region row back at the region the game runs on.
MenuStep answer(uint32_t buttons) {
  const Question question = menu.question;
  menu.question = Question::None;
  menu_await_release();
  if (!(buttons & BUTTON_B)) {
    session().settings.region = region_in_force();  // a reset may have changed the record
    for (int k = 0; k < menu.row_count; ++k)
      if (menu.rows[k].field == &Settings::region) menu.working[size_t(k)] = region_in_force();
    return MenuStep::Stay;
  }
  if (question == Question::RegionThenSave) {
    save_settings_file();
    return MenuStep::Stay;
  }
  menu.discard = false;
  return MenuStep::Leave;
}

MenuStep run_item(int direction) {
  const std::vector<Item> items = list_items();
  if (settings_menu_item < 0 || settings_menu_item >= int(items.size())) return MenuStep::Stay;
  const Item& item = items[size_t(settings_menu_item)];
  if (item.row >= 0) {
    step_value(menu.rows[item.row], menu.working[size_t(item.row)], direction);
    return MenuStep::Stay;
  }
  switch (ACTIONS[item.action].action) {
    case SettingsMenuAction::Load: load_settings(); return MenuStep::Stay;
    case SettingsMenuAction::Save:
      if (region_needs_asking())
        ask(Question::RegionThenSave);
      else
        save_settings_file();
      return MenuStep::Stay;
    case SettingsMenuAction::Reset: settings_reset_with_message(); return MenuStep::Stay;
    case SettingsMenuAction::Back: return MenuStep::Leave;
  }
  return MenuStep::Stay;
}

}  // namespace

int settings_menu_item = action_item(SettingsMenuAction::Load);

int settings_menu_item_of(int32_t Settings::*field) {
  const std::vector<Item> items = list_items();
  for (int k = 0; k < int(items.size()); ++k)
    if (items[size_t(k)].row >= 0 && menu.rows[items[size_t(k)].row].field == field) return k;
  return -1;
}

int settings_menu_item_of(SettingsMenuAction action) { return action_item(action); }

// The first matching rule of the menu's buttons.
MenuStep settings_menu_step(const ButtonState& state) {
  const uint32_t buttons = state.mask;
  if (menu.question != Question::None) return answer(buttons);
  if (buttons & BUTTON_RTRIGGER) {
    settings_reset_with_message();
    if (!region_needs_asking()) return MenuStep::Leave;
    ask(Question::RegionThenLeave);
    return MenuStep::Stay;
  }
  if (buttons == BUTTON_RIGHT) return run_item(+1);
  if (buttons == BUTTON_LEFT || buttons == BUTTON_A || buttons == BUTTON_B) return run_item(-1);
  if (move_highlight(buttons)) return MenuStep::Stay;
  if (buttons & (BUTTON_Y | BUTTON_SELECT)) {
    const MenuStep step = menu_leave_applying(buttons, menu.discard);
    if (!menu.discard && region_needs_asking()) {
      ask(Question::RegionThenLeave);
      return MenuStep::Stay;
    }
    return step;
  }
  return MenuStep::Stay;
}

namespace {
void settings_menu_leave() {
  if (!menu.discard) apply_working_copy();
  menu.open = false;
  menu.question = Question::None;
  menu_await_release();
  ui_clear_display();
}
const MenuScreen SETTINGS_SCREEN = {MenuReading::Presses, settings_menu_draw, settings_menu_step,
                                    settings_menu_leave, report_loaded_settings};
}  // namespace

bool settings_menu_open() {
  menu_await_release();
  menu.working = copy_of_record();
  menu.open = true;
  menu.discard = false;
  menu.question = Question::None;
  return menu_open(SETTINGS_SCREEN);
}

void settings_menu_draw() { draw(menu.open ? menu.working : copy_of_record()); }

void settings_reset_with_message() {
  menu_show_while(settings_menu_draw, MESSAGE_X, MESSAGE_Y, "Reset Settings !", COLOUR_RED, [] {
    reset_settings();
    menu.working = copy_of_record();
  });
}

void settings_menu_reset_state() {
  menu = SettingsMenuState{};
  settings_menu_item = action_item(SettingsMenuAction::Load);
}

void settings_menu_use_rows(const SettingRow* rows, int count) {
  menu.rows = rows;
  menu.row_count = count;
  menu.working = copy_of_record();
  menu.first_line = 0;
  settings_menu_item = action_item(SettingsMenuAction::Load);
}
