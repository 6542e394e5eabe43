#include "SettingsMenu.h"

#include <cstdint>
#include <cstdio>

#include "Buttons.h"
#include "FileRequester.h"
#include "Input.h"
#include "Platform.h"
#include "Profiles.h"
#include "Menu.h"
#include "Settings.h"
#include "Toolkit.h"
#include "Video.h"

int settings_menu_item = 12;

namespace {

// clang-format off
enum Entry {
  ENTRY_SOUND = 0, ENTRY_FPS, ENTRY_LIMITER, ENTRY_SKIP, ENTRY_RENDER, ENTRY_KEYBOARD_TRANS, ENTRY_VSYNC,
  ENTRY_SWAP, ENTRY_PERIOD, ENTRY_AUTO_FIRE, ENTRY_JOYSTICK, ENTRY_CLOCK, ENTRY_LOAD, ENTRY_SAVE, ENTRY_RESET,
  ENTRY_BACK,
};
// clang-format on
constexpr int VALUE_ENTRIES = ENTRY_CLOCK + 1;

// How an entry's value moves and how it reads.
enum class Step { Toggle, Wrap, Clamp, Zero, None };
enum class Shown { YesNo, Limiter, Number, Normal, Transparency, PlusOne, Player, None };

// An entry without a value keeps the defaults after its row.
struct EntryRow {
  const char* label;
  int y;
  int value_x = 0;
  int width = 0;  // the value text is padded to it, so a shorter text covers a longer one
  int32_t Settings::*field = nullptr;
  Step step = Step::None;
  Shown shown = Shown::None;
  int32_t min = 0, max = 1, stride = 1;
};

const EntryRow ENTRIES[SETTINGS_MENU_ITEM_COUNT] = {
    {"Sound enable       :", 5, 140, 4, &Settings::atari_snd_enable, Step::Toggle, Shown::YesNo},
    {"Display fps        :", 15, 140, 4, &Settings::atari_view_fps, Step::Toggle, Shown::YesNo},
    {"Speed limiter      :", 25, 140, 10, &Settings::atari_speed_limiter, Step::Wrap, Shown::Limiter, 0, 60},
    {"Skip frame         :", 35, 140, 4, &Settings::psp_skip_max_frame, Step::Clamp, Shown::Number, 0, 25},
    {"Render mode        :", 45, 140, 13, &Settings::atari_render_mode, Step::Zero, Shown::Normal},
    {"Virtual keyboard   :", 55, 140, 13, &Settings::quillet_trans, Step::Toggle, Shown::Transparency},
    {"Vsync              :", 65, 140, 4, &Settings::atari_vsync, Step::Toggle, Shown::YesNo},
    {"Swap Analog/Cursor :", 75, 190, 4, &Settings::psp_reverse_analog, Step::Toggle, Shown::YesNo},
    {"Auto fire period   :", 85, 190, 7, &Settings::atari_auto_fire_period, Step::Clamp, Shown::PlusOne, 0,
     19},
    {"Auto fire mode     :", 95, 190, 4, &Settings::auto_fire_on, Step::Toggle, Shown::YesNo},
    {"Active Joystick    :", 105, 190, 10, &Settings::active_joystick, Step::Toggle, Shown::Player},
    {"Clock frequency    :", 115, 140, 4, &Settings::psp_cpu_clock, Step::Clamp, Shown::Number, CLOCK_MIN_MHZ,
     CLOCK_MAX_MHZ, 10},
    {"Load settings", 135},
    {"Save settings", 145},
    {"Reset settings", 155},
    {"Back to Menu", 175},
};

constexpr int LABEL_X = 10;
constexpr int MESSAGE_X = 170;
constexpr int MESSAGE_Y = 110;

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

WorkingCopy copy_of_record() {
  WorkingCopy copy;
  for (int entry = 0; entry < VALUE_ENTRIES; ++entry) copy.value[entry] = settings.*ENTRIES[entry].field;
  return copy;
}

void apply_clock() {
  if (settings.psp_cpu_clock == settings.clock_applied) return;
  clock_set_mhz(settings.psp_cpu_clock);
  settings.clock_applied = settings.psp_cpu_clock;
}

// Everything the record holds takes effect at once: the sound, the limiter
// and the frame-rate display are read from it on every frame; the skip count
// starts over; the auto-fire switch goes through the input module so that a
// fire press it holds is let go; the clock is reprogrammed only on a change.
void apply_working_copy() {
  const WorkingCopy& working = menu.working;
  for (int entry = 0; entry < VALUE_ENTRIES; ++entry)
    if (entry != ENTRY_AUTO_FIRE) settings.*ENTRIES[entry].field = working.value[entry];
  video_reset_skip();
  if (working.value[ENTRY_AUTO_FIRE] != settings.auto_fire_on)
    autofire_set_mode(working.value[ENTRY_AUTO_FIRE] != 0);
  apply_clock();
}

void value_text(const EntryRow& row, int32_t value, char* text, size_t size) {
  switch (row.shown) {
    case Shown::YesNo: std::snprintf(text, size, "%s", value ? "yes" : "no "); break;
    case Shown::Limiter:
      if (value == 0)
        std::snprintf(text, size, "no");
      else
        std::snprintf(text, size, "%d fps", int(value));
      break;
    case Shown::Number: std::snprintf(text, size, "%d", int(value)); break;
    case Shown::Normal: std::snprintf(text, size, "normal"); break;
    case Shown::Transparency: std::snprintf(text, size, "%s", value ? "transparent" : "opaque"); break;
    case Shown::PlusOne: std::snprintf(text, size, "%d", int(value) + 1); break;
    case Shown::Player: std::snprintf(text, size, "%s", value ? "player 2" : "player 1 "); break;
    case Shown::None: text[0] = '\0'; break;
  }
}

void draw(const WorkingCopy& shown) {
  ui_draw_help_background();
  for (int entry = 0; entry < SETTINGS_MENU_ITEM_COUNT; ++entry) {
    const EntryRow& row = ENTRIES[entry];
    const uint32_t colour = ui_map_rgb(entry == settings_menu_item ? COLOUR_SELECTED : COLOUR_ITEM);
    ui_draw_text(LABEL_X, row.y, row.label, colour);
    if (!row.field) continue;
    char text[32];
    value_text(row, shown.value[entry], text, sizeof text);
    ui_pad_text(text, row.width);
    ui_draw_text(row.value_x, row.y, text, colour);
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
  const EntryRow& row = ENTRIES[entry];
  int32_t& value = menu.working.value[entry];
  switch (row.step) {
    case Step::Toggle: value = value ? 0 : 1; break;
    case Step::Wrap:
      value += direction;
      if (value > row.max) value = row.min;
      if (value < row.min) value = row.max;
      break;
    case Step::Clamp: value = clamp(value + direction * row.stride, row.min, row.max); break;
    case Step::Zero: value = 0; break;
    case Step::None: break;
  }
}

void load_settings() {
  const int result = file_requester(FILE_KIND_SETTINGS);
  if (result == 1) {
    show_message("File loaded !", COLOUR_YELLOW);
    menu.working = copy_of_record();
  } else if (result == -1) {
    show_message("Can't load file !", COLOUR_RED);
  }
}

void save_settings_file() {
  apply_working_copy();
  if (save_settings() == 0)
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
  if (menu_move_highlight(buttons, settings_menu_item, SETTINGS_MENU_ITEM_COUNT)) return MenuStep::Stay;
  if (buttons & (BUTTON_Y | BUTTON_SELECT)) return menu_leave_applying(buttons, menu.discard);
  return MenuStep::Stay;
}

int settings_menu() {
  static const MenuScreen screen = {MenuReading::Presses, settings_menu_draw, settings_menu_step};
  buttons_wait_release();
  menu.working = copy_of_record();
  menu.open = true;
  menu.discard = false;
  menu_run(screen);
  if (!menu.discard) apply_working_copy();
  menu.open = false;
  buttons_wait_release();
  ui_clear_display();
  return 1;
}

void settings_menu_draw() { draw(menu.open ? menu.working : copy_of_record()); }

void settings_reset_with_message() {
  menu_show_while(settings_menu_draw, MESSAGE_X, MESSAGE_Y, "Reset Settings !", COLOUR_RED, [] {
    reset_settings();
    menu.working = copy_of_record();
  });
}

void settings_menu_reset_state() {
  settings_menu_item = ENTRY_LOAD;
  menu = SettingsMenuState{};
}
