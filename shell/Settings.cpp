#include "Settings.h"

#include "Device.h"
#include "Platform.h"
#include "Region.h"
#include "Session.h"

namespace {

constexpr bool CLAMPED = true;  // a file value is held to the range
constexpr bool AS_READ = false;
constexpr int32_t KEPT = SETTING_KEPT;
constexpr int NONE = SETTING_NO_ENTRY;
constexpr bool HANDHELD_ONLY = true;
constexpr int VALUE_X = 140;  // one value column for every row
using Step = SettingStep;
using Shown = SettingShown;
constexpr int32_t LAST_DEVICE = CONTROLLER_COUNT - 1;
// The window's rows mean nothing on the handheld, whose files stay as they were.
#ifdef KORVAXEON_HANDHELD
constexpr uint8_t DESKTOP_SETTINGS_FILE = 0;
#else
constexpr uint8_t DESKTOP_SETTINGS_FILE = SETTINGS_FILE;
#endif

}  // namespace

// clang-format off
const SettingRow SETTING_ROWS[] = {
  // field, key, files, start, on reset, on joystick reset, min, max, read clamped,
  //   menu entry, label, step, stride, shown, value column, width
  {&Settings::cpu_clock_mhz, "psp_cpu_clock", SETTINGS_FILE, 200, 200, KEPT, CLOCK_MIN_MHZ, CLOCK_MAX_MHZ, AS_READ,
     11, "Clock frequency    :", Step::Clamp, 10, Shown::Number, VALUE_X, 4, HANDHELD_ONLY},
  {&Settings::swap_analog, "psp_reverse_analog", SETTINGS_FILE | JOYSTICK_FILE, 0, 0, 0, 0, 1, AS_READ,
     7, "Swap Analog/Cursor :", Step::Toggle, 1, Shown::YesNo, VALUE_X, 4},
  {&Settings::keyboard_see_through, "quillet_trans", SETTINGS_FILE, 1, 1, KEPT, 0, 1, AS_READ,
     5, "Virtual keyboard   :", Step::Toggle, 1, Shown::Transparency, VALUE_X, 13},
  {&Settings::skip_frames, "psp_skip_max_frame", SETTINGS_FILE, 0, KEPT, KEPT, 0, 25, CLAMPED,
     3, "Skip frame         :", Step::Clamp, 1, Shown::Number, VALUE_X, 4},
  {&Settings::show_fps, "atari_view_fps", SETTINGS_FILE, 0, 0, KEPT, 0, 1, AS_READ,
     1, "Display fps        :", Step::Toggle, 1, Shown::YesNo, VALUE_X, 4},
  {&Settings::sound_on, "atari_snd_enable", SETTINGS_FILE, 1, 1, KEPT, 0, 1, AS_READ,
     0, "Sound enable       :", Step::Toggle, 1, Shown::YesNo, VALUE_X, 4},
  {&Settings::render_mode, "atari_render_mode", SETTINGS_FILE, 0, 0, KEPT, 0, 0, CLAMPED,
     4, "Render mode        :", Step::Zero, 1, Shown::Normal, VALUE_X, 13, HANDHELD_ONLY},
  {&Settings::vsync, "atari_vsync", SETTINGS_FILE, 0, 0, KEPT, 0, 1, AS_READ,
     6, "Vsync              :", Step::Toggle, 1, Shown::YesNo, VALUE_X, 4},
  {&Settings::speed_limit_fps, "atari_speed_limiter", SETTINGS_FILE, 60, 60, KEPT, 0, 60, CLAMPED,
     2, "Speed limiter      :", Step::Clamp, 1, Shown::Limiter, VALUE_X, 10},
  {&Settings::auto_fire_period, "atari_auto_fire_period", SETTINGS_FILE | JOYSTICK_FILE, 6, 6, 10, 0, 19, CLAMPED,
     8, "Auto fire period   :", Step::Clamp, 1, Shown::PlusOne, VALUE_X, 7},
  {&Settings::auto_fire_button, "atari_auto_fire_button", JOYSTICK_FILE, 0, KEPT, 0, 0, 1, AS_READ,
     NONE, nullptr, Step::None, 1, Shown::None, 0, 0},
  {&Settings::auto_fire_on, nullptr, 0, 0, 0, 0, 0, 1, AS_READ,
     9, "Auto fire mode     :", Step::Toggle, 1, Shown::YesNo, VALUE_X, 4},
  {&Settings::auto_fire_holding, nullptr, 0, 0, 0, 0, 0, 1, AS_READ,
     NONE, nullptr, Step::None, 1, Shown::None, 0, 0},
  {&Settings::active_joystick, nullptr, 0, 0, KEPT, 0, 0, 1, AS_READ,
     10, "Active Joystick    :", Step::Toggle, 1, Shown::Player, VALUE_X, 10},
  {&Settings::volume, "atari_volume", SETTINGS_FILE, VOLUME_START, KEPT, KEPT, 0, 100, CLAMPED,
     NONE, nullptr, Step::None, 1, Shown::None, 0, 0},
  {&Settings::screenshot_number, nullptr, 0, 0, KEPT, KEPT, 0, INT32_MAX, AS_READ,
     NONE, nullptr, Step::None, 1, Shown::None, 0, 0},
  {&Settings::port1_device, "atari_port1_device", SETTINGS_FILE, PORT_DEVICE_AUTO, PORT_DEVICE_AUTO, KEPT,
     PORT_DEVICE_AUTO, LAST_DEVICE, AS_READ, 12, "Port 1             :", Step::Wrap, 1, Shown::Device, VALUE_X, 13},
  {&Settings::port2_device, "atari_port2_device", SETTINGS_FILE, PORT_DEVICE_AUTO, PORT_DEVICE_AUTO, KEPT,
     PORT_DEVICE_AUTO, LAST_DEVICE, AS_READ, 13, "Port 2             :", Step::Wrap, 1, Shown::Device, VALUE_X, 13},
  {&Settings::dpad_speed, "atari_dpad_speed", SETTINGS_FILE, 3, 3, KEPT, 1, 8, CLAMPED,
     14, "D-pad speed        :", Step::Clamp, 1, Shown::Number, VALUE_X, 4},
  // Each game's own: a settings file without the key reads as auto (load_settings_file).
  {&Settings::region, "atari_region", SETTINGS_FILE, 0, 0, KEPT, 0, 2, CLAMPED,
     15, "Region             :", Step::Wrap, 1, Shown::Region, VALUE_X, 4},
  {&Settings::window_scale, "window_scale", DESKTOP_SETTINGS_FILE, 3, KEPT, KEPT, 1, 8, CLAMPED,
     NONE, nullptr, Step::None, 1, Shown::None, 0, 0},
  {&Settings::full_screen, "window_full_screen", DESKTOP_SETTINGS_FILE, 0, KEPT, KEPT, 0, 1, CLAMPED,
     NONE, nullptr, Step::None, 1, Shown::None, 0, 0},
};
// clang-format on
const int SETTING_ROW_COUNT = int(sizeof SETTING_ROWS / sizeof SETTING_ROWS[0]);

bool setting_entry_shown(int entry) {
  const SettingRow* row = setting_row_for_entry(entry);
  return row && (!row->handheld_only || platform_drives_hardware());
}

const SettingRow* setting_row_for_entry(int entry) {
  for (const SettingRow& row : SETTING_ROWS)
    if (row.menu_entry == entry) return &row;
  return nullptr;
}

void settings_set_startup_values() {
  session().settings = Settings{};
  for (const SettingRow& row : SETTING_ROWS) session().settings.*row.field = row.start;
}

void settings_forget_game_choices() {
  session().settings.port1_device = PORT_DEVICE_AUTO;
  session().settings.port2_device = PORT_DEVICE_AUTO;
  session().settings.region = int32_t(RegionChoice::Auto);
}

void settings_apply_reset(int32_t SettingRow::*reset) {
  for (const SettingRow& row : SETTING_ROWS)
    if (row.*reset != SETTING_KEPT) session().settings.*row.field = row.*reset;
}
