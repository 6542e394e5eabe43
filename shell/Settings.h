// Settings: the record of global and per-game settings and the one table that
// says, per setting, its settings-file key, its values at start and after each
// reset, the range a file value is held to, and how the settings menu shows
// and steps it. Start-up, the resets, the settings and joystick files and the
// settings menu all go by the table, so a new setting is one row plus its use.
#pragma once
#include <climits>
#include <cstdint>
#include <string>

struct Settings {
  int32_t cpu_clock_mhz = 0;         // wanted CPU clock, 200 to 430
  int32_t swap_analog = 0;           // swap the d-pad and the analog directions
  int32_t keyboard_see_through = 0;  // virtual keyboard drawn see-through
  int32_t skip_frames = 0;           // frames emulated without being presented
  int32_t show_fps = 0;              // frame-rate display
  int32_t sound_on = 0;
  int32_t render_mode = 0;       // one mode only: normal
  int32_t vsync = 0;             // stored, no effect
  int32_t speed_limit_fps = 0;   // drawn frames a second, 0 = no limit
  int32_t auto_fire_period = 0;  // 0 to 19
  int32_t auto_fire_button = 0;  // 0: button 1, 1: button 2
  int32_t auto_fire_on = 0;
  int32_t auto_fire_holding = 0;  // auto-fire holds its button down now
  int32_t active_joystick = 0;    // 0: the buttons drive player 1, 1: player 2
  int32_t clock_applied = 0;      // the clock last handed to the clock control
  int32_t volume = 0;             // sound volume, 0 to 100
  int32_t screenshot_number = 0;  // number of the next screenshot
  int32_t port1_device = 0;       // the game's device in each port: PORT_DEVICE_AUTO or a Controller number
  int32_t port2_device = 0;
  int32_t dpad_speed = 0;    // how fast the d-pad turns paddles, driving controllers and trak-balls, 1 to 8
  int32_t region = 0;        // the game's television system: a RegionChoice (0 auto, 1 NTSC, 2 PAL)
  int32_t window_scale = 0;  // the desktop window's whole factor, 1 to 8
  int32_t full_screen = 0;   // the desktop shows the screen full screen
};

// The port setting that leaves the device to the cartridge; so does any value
// that is no controller number.
constexpr int32_t PORT_DEVICE_AUTO = -1;

// How the settings menu steps a value, and how it shows one.
enum class SettingStep { None, Toggle, Wrap, Clamp, Zero };
enum class SettingShown {
  None,
  YesNo,
  Limiter,
  Number,
  Normal,
  Transparency,
  PlusOne,
  Player,
  Device,
  Region
};

constexpr int32_t SETTING_KEPT = INT32_MIN;  // a reset leaves the value as it is
constexpr int SETTING_NO_ENTRY = -1;         // not in the settings menu

// The files a setting is kept in.
enum SettingFile : uint8_t { SETTINGS_FILE = 1, JOYSTICK_FILE = 2 };

struct SettingRow {
  int32_t Settings::*field;
  const char* key;            // its key in the files; nullptr: kept in none
  uint8_t files;              // SettingFile bits
  int32_t start;              // at program start
  int32_t on_reset;           // after "Reset settings", or SETTING_KEPT
  int32_t on_joystick_reset;  // after "Reset joystick", or SETTING_KEPT
  // The menu steps within min..max; a file value is held to it only where an
  // odd value would do harm (read_clamped), and stored as read otherwise.
  int32_t min, max;
  bool read_clamped;
  // The settings menu: its entry (SETTING_NO_ENTRY for none), label, how the
  // value steps and shows, and where: the value's column and the width its
  // text is padded to, so a shorter text covers a longer one.
  int menu_entry;
  const char* label;
  SettingStep step;
  int32_t stride;
  SettingShown shown;
  int value_x, width;
  // Shown in the settings menu on the handheld only: it means nothing on a desktop.
  bool handheld_only = false;
};

// The rows, in the order the settings and joystick files are written.
extern const SettingRow SETTING_ROWS[];
extern const int SETTING_ROW_COUNT;

// True when the entry has a row that the settings menu shows on this machine.
bool setting_entry_shown(int entry);

// The row of a menu entry, or nullptr.
const SettingRow* setting_row_for_entry(int entry);

// Zeroes the record, then gives the fields their start-up values.
void settings_set_startup_values();
// Every field with a value for the reset given (&SettingRow::on_reset or
// &SettingRow::on_joystick_reset) takes it; the others are kept.
void settings_apply_reset(int32_t SettingRow::*reset);
// The choices that belong to one game and not to the player (the ports'
// devices) go back to their start-up values: a game's settings file read
// next sets them only when it has them.
void settings_forget_game_choices();
