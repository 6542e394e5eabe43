#include "Settings.h"

#include "Device.h"
#include "Platform.h"
#include "PlayControl.h"
#include "Session.h"

namespace {

constexpr bool CLAMPED = true;  // a file value is held to the range
constexpr bool AS_READ = false;
constexpr int32_t KEPT = SETTING_KEPT;
constexpr bool HANDHELD_ONLY = true;
constexpr SettingOwner PLAYER = SettingOwner::Player;
constexpr SettingOwner GAME = SettingOwner::Game;
using Step = SettingStep;
using Shown = SettingShown;
constexpr int32_t LAST_DEVICE = CONTROLLER_COUNT - 1;
// The window's rows mean nothing on the handheld, whose files stay as they were.
#ifdef KORVAXEON_HANDHELD
constexpr uint8_t DESKTOP_SETTINGS_FILE = 0;
#else
constexpr uint8_t DESKTOP_SETTINGS_FILE = SETTINGS_FILE;
#endif
// The handheld's processor cannot make the YM2151's every sample beside the
// rest of a frame: it works the chip's wave out at half its rate there, a
// choice its menu and file offer. A desktop makes every sample, and its
// files stay as they were.
#ifdef KORVAXEON_HANDHELD
constexpr int32_t FM_HALF_RATE_START = 1;
constexpr const char* FM_HALF_RATE_KEY = "fm_half_rate";
constexpr uint8_t HANDHELD_SETTINGS_FILE = SETTINGS_FILE;
#else
constexpr int32_t FM_HALF_RATE_START = 0;
constexpr const char* FM_HALF_RATE_KEY = nullptr;
constexpr uint8_t HANDHELD_SETTINGS_FILE = 0;
#endif

}  // namespace

// The menu shows the rows with a label in this order, closing up over the
// ones this machine does not show. Files from before this order, or holding
// keys no row has (atari_vsync, a switch that never changed the picture on
// either machine), load all the same: the reader goes by key.
// clang-format off
const SettingRow SETTING_ROWS[] = {
  // field, key, files, owner, start, on reset, on joystick reset, min, max, read clamped,
  //   label, step, stride, shown, width
  {&Settings::sound_on, "atari_snd_enable", SETTINGS_FILE, PLAYER, 1, 1, KEPT, 0, 1, AS_READ,
     "Sound enable       :", Step::Toggle, 1, Shown::YesNo, 4},
  {&Settings::show_fps, "atari_view_fps", SETTINGS_FILE, PLAYER, 0, 0, KEPT, 0, 1, AS_READ,
     "Display fps        :", Step::Toggle, 1, Shown::YesNo, 4},
  {&Settings::speed_limit_fps, "atari_speed_limiter", SETTINGS_FILE, PLAYER, 60, 60, KEPT, 0, 60, CLAMPED,
     "Speed limiter      :", Step::Rate, 1, Shown::Limiter, 10},
  {&Settings::skip_frames, "psp_skip_max_frame", SETTINGS_FILE, PLAYER, 0, KEPT, KEPT, 0, 25, CLAMPED,
     "Skip frame         :", Step::Clamp, 1, Shown::Number, 4},
  {&Settings::render_mode, "atari_render_mode", SETTINGS_FILE, PLAYER, 0, 0, KEPT, 0, 0, CLAMPED,
     "Render mode        :", Step::Zero, 1, Shown::Normal, 13, HANDHELD_ONLY},
  {&Settings::keyboard_see_through, "quillet_trans", SETTINGS_FILE, PLAYER, 1, 1, KEPT, 0, 1, AS_READ,
     "Virtual keyboard   :", Step::Toggle, 1, Shown::Transparency, 13},
  {&Settings::swap_analog, "psp_reverse_analog", SETTINGS_FILE | JOYSTICK_FILE, PLAYER, 0, 0, 0, 0, 1, AS_READ,
     "Swap Analog/Cursor :", Step::Toggle, 1, Shown::YesNo, 4},
  // The value shown is the value kept: the hotkeys and the joystick menu step the same number.
  {&Settings::auto_fire_period, "atari_auto_fire_period", SETTINGS_FILE | JOYSTICK_FILE, PLAYER, 6, 6, 10, 0, 19,
     CLAMPED, "Auto fire period   :", Step::Clamp, 1, Shown::Number, 7},
  // Auto-fire's switch and the player the buttons drive are for this run only: in no file.
  {&Settings::auto_fire_on, nullptr, 0, PLAYER, 0, 0, 0, 0, 1, AS_READ,
     "Auto fire mode     :", Step::Toggle, 1, Shown::YesNo, 4},
  {&Settings::active_joystick, nullptr, 0, PLAYER, 0, KEPT, 0, 0, 1, AS_READ,
     "Active Joystick    :", Step::Toggle, 1, Shown::Player, 10},
  {&Settings::cpu_clock_mhz, "psp_cpu_clock", SETTINGS_FILE, PLAYER, 200, 200, KEPT, CLOCK_MIN_MHZ, CLOCK_MAX_MHZ,
     AS_READ, "Clock frequency    :", Step::Clamp, 10, Shown::Number, 4, HANDHELD_ONLY},
  {&Settings::port1_device, "atari_port1_device", SETTINGS_FILE, GAME, PORT_DEVICE_AUTO, PORT_DEVICE_AUTO, KEPT,
     PORT_DEVICE_AUTO, LAST_DEVICE, AS_READ, "Port 1             :", Step::Wrap, 1, Shown::Device, 13},
  {&Settings::port2_device, "atari_port2_device", SETTINGS_FILE, GAME, PORT_DEVICE_AUTO, PORT_DEVICE_AUTO, KEPT,
     PORT_DEVICE_AUTO, LAST_DEVICE, AS_READ, "Port 2             :", Step::Wrap, 1, Shown::Device, 13},
  {&Settings::dpad_speed, "atari_dpad_speed", SETTINGS_FILE, PLAYER, 3, 3, KEPT, 1, 8, CLAMPED,
     "D-pad speed        :", Step::Clamp, 1, Shown::Number, 4},
  {&Settings::region, "atari_region", SETTINGS_FILE, GAME, 0, 0, KEPT, 0, 2, CLAMPED,
     "Region             :", Step::Wrap, 1, Shown::Region, 4},
  // How far back rewind goes on this machine's budget (PlayControl); 0 turns it off.
  {&Settings::rewind_seconds, "rewind_seconds", SETTINGS_FILE, PLAYER, REWIND_SECONDS_START, REWIND_SECONDS_START,
     KEPT, 0, REWIND_SECONDS_MAX, CLAMPED, "Rewind (seconds)   :", Step::Clamp, 10, Shown::Number, 4},
  {&Settings::fast_forward_speed, "fast_forward_speed", SETTINGS_FILE, PLAYER, 4, 4, KEPT, 2, 8, CLAMPED,
     "Fast forward speed :", Step::Clamp, 1, Shown::Number, 4},
  {&Settings::fast_forward_toggle, "fast_forward_toggle", SETTINGS_FILE, PLAYER, 0, 0, KEPT, 0, 1, AS_READ,
     "Fast fwd by toggle :", Step::Toggle, 1, Shown::YesNo, 4},
  // The YM2151's wave at every other sample of the chip's (App, each frame).
  {&Settings::fm_half_rate, FM_HALF_RATE_KEY, HANDHELD_SETTINGS_FILE, PLAYER, FM_HALF_RATE_START,
     FM_HALF_RATE_START, KEPT, 0, 1, AS_READ, "Lighter FM sound   :", Step::Toggle, 1, Shown::YesNo, 4,
     HANDHELD_ONLY},
  // Kept but stepped elsewhere: the joystick menu, the main menu, the window.
  {&Settings::auto_fire_button, "atari_auto_fire_button", JOYSTICK_FILE, PLAYER, 0, KEPT, 0, 0, 1, AS_READ,
     nullptr, Step::None, 1, Shown::None, 0},
  {&Settings::volume, "atari_volume", SETTINGS_FILE, PLAYER, VOLUME_START, KEPT, KEPT, 0, 100, CLAMPED,
     nullptr, Step::None, 1, Shown::None, 0},
  {&Settings::window_scale, "window_scale", DESKTOP_SETTINGS_FILE, PLAYER, 3, KEPT, KEPT, 1, 8, CLAMPED,
     nullptr, Step::None, 1, Shown::None, 0},
  {&Settings::full_screen, "window_full_screen", DESKTOP_SETTINGS_FILE, PLAYER, 0, KEPT, KEPT, 0, 1, CLAMPED,
     nullptr, Step::None, 1, Shown::None, 0},
};
// clang-format on
const int SETTING_ROW_COUNT = int(sizeof SETTING_ROWS / sizeof SETTING_ROWS[0]);

bool setting_shown_in_menu(const SettingRow& row) {
  return row.label && (!row.handheld_only || platform_drives_hardware());
}

void settings_set_startup_values() {
  session().settings = Settings{};
  for (const SettingRow& row : SETTING_ROWS) session().settings.*row.field = row.start;
}

void settings_forget_game_choices() {
  for (const SettingRow& row : SETTING_ROWS)
    if (row.owner == SettingOwner::Game) session().settings.*row.field = row.start;
}

void settings_apply_reset(int32_t SettingRow::*reset) {
  for (const SettingRow& row : SETTING_ROWS)
    if (row.*reset != SETTING_KEPT) session().settings.*row.field = row.*reset;
}
