// Settings: the record of the player's and each game's settings and the one
// table that says, per setting, its settings-file key, whether it belongs to
// the player or to the game, its values at start and after each reset, the
// range a file value is held to, and how the settings menu shows and steps
// it. Start-up, the resets, the settings and joystick files and the settings
// menu all go by the table, and the menu shows its rows in the table's order,
// so a new setting is one row plus its use.
#pragma once
#include <climits>
#include <cstdint>
#include <string>

struct Settings {
  int32_t sound_on = 0;
  int32_t show_fps = 0;         // frame-rate display
  int32_t speed_limit_fps = 0;  // drawn frames a second, 0 = no limit; the top means the console's own rate
  int32_t skip_frames = 0;      // frames emulated without being presented
  int32_t render_mode = 0;      // one mode only: normal
  int32_t keyboard_see_through = 0;  // virtual keyboard drawn see-through
  int32_t swap_analog = 0;           // swap the d-pad and the analog directions
  int32_t auto_fire_period = 0;  // auto-fire's rate, 0 to 19: its button changes period + 1 times a second
  int32_t auto_fire_on = 0;
  int32_t active_joystick = 0;  // 0: the buttons drive player 1, 1: player 2
  int32_t cpu_clock_mhz = 0;    // wanted CPU clock, 200 to 430
  int32_t port1_device = 0;     // the game's device in each port: PORT_DEVICE_AUTO or a Controller number
  int32_t port2_device = 0;
  int32_t dpad_speed = 0;  // how fast the d-pad turns paddles, driving controllers and trak-balls, 1 to 8
  int32_t region = 0;      // the game's television system: a RegionChoice (0 auto, 1 NTSC, 2 PAL)
  int32_t auto_fire_button = 0;     // 0: button 1, 1: button 2
  int32_t volume = 0;               // sound volume, 0 to 100
  int32_t window_scale = 0;         // the desktop window's whole factor, 1 to 8
  int32_t full_screen = 0;          // the desktop shows the screen full screen
  int32_t rewind_seconds = 0;       // how far back rewind goes; 0: rewind off and its memory free
  int32_t fast_forward_speed = 0;   // frames a pass while fast-forwarding, 2 to 8
  int32_t fast_forward_toggle = 0;  // its key switches it on and off instead of being held
  int32_t fm_half_rate = 0;         // the YM2151's wave at half the chip's rate (FmRate::HALF)
};

// The port setting that leaves the device to the cartridge; so does any value
// that is no controller number.
constexpr int32_t PORT_DEVICE_AUTO = -1;

// How the settings menu steps a value, and how it shows one. Rate steps as
// Clamp with the running console's frame rate as its top: reaching the top
// stores max, which means "the console's own rate" for NTSC and PAL alike.
enum class SettingStep { None, Toggle, Wrap, Clamp, Rate, Zero };
enum class SettingShown { None, YesNo, Limiter, Number, Normal, Transparency, Player, Device, Region };

constexpr int32_t SETTING_KEPT = INT32_MIN;  // a reset leaves the value as it is

// The files a setting is kept in.
enum SettingFile : uint8_t { SETTINGS_FILE = 1, JOYSTICK_FILE = 2 };

// Whose a setting is: the player's, kept in the settings file every game
// shares, or the game's, kept in the game's own file.
enum class SettingOwner : uint8_t { Player, Game };

struct SettingRow {
  int32_t Settings::*field;
  const char* key;  // its key in the files; nullptr: kept in none
  uint8_t files;    // SettingFile bits
  // A game's setting goes back to its start value as each game loads, so a
  // game's file without it leaves it to the cartridge.
  SettingOwner owner;
  int32_t start;              // at program start
  int32_t on_reset;           // after "Reset settings", or SETTING_KEPT
  int32_t on_joystick_reset;  // after "Reset joystick", or SETTING_KEPT
  // The menu steps within min..max; a file value is held to it only where an
  // odd value would do harm (read_clamped), and stored as read otherwise.
  int32_t min, max;
  bool read_clamped;
  // The settings menu: the row's label (nullptr: not in the menu), how the
  // value steps and shows, and the width its text is padded to, so a shorter
  // text covers a longer one.
  const char* label;
  SettingStep step;
  int32_t stride;
  SettingShown shown;
  int width;
  // Shown in the settings menu on the handheld only: it means nothing on a desktop.
  bool handheld_only = false;
};

// The rows, in the order the settings menu shows them and the files are written.
extern const SettingRow SETTING_ROWS[];
extern const int SETTING_ROW_COUNT;

// True when the settings menu shows the row on this machine.
bool setting_shown_in_menu(const SettingRow& row);

// Gives the fields their start-up values.
void settings_set_startup_values();
// Every field with a value for the reset given (&SettingRow::on_reset or
// &SettingRow::on_joystick_reset) takes it; the others are kept.
void settings_apply_reset(int32_t SettingRow::*reset);
// The game's settings go back to their start-up values: a game's settings
// file read next sets them only when it has them.
void settings_forget_game_choices();
