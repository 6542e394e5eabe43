// Settings: the record of global and per-game settings, named by their
// settings-file keys, plus the few run-time fields that no file holds.
#pragma once
#include <cstdint>
#include <string>

struct Settings {
  int32_t psp_cpu_clock = 0;           // wanted CPU clock in MHz, 200 to 430
  int32_t psp_reverse_analog = 0;      // swap the d-pad and the analog directions
  int32_t quillet_trans = 0;           // virtual keyboard drawn see-through
  int32_t psp_skip_max_frame = 0;      // frames emulated without being presented
  int32_t atari_view_fps = 0;          // frame-rate display
  int32_t atari_snd_enable = 0;        // sound on
  int32_t atari_render_mode = 0;       // one mode only: normal
  int32_t atari_vsync = 0;             // stored, no effect
  int32_t atari_speed_limiter = 0;     // drawn frames a second, 0 = no limit
  int32_t atari_auto_fire_period = 0;  // 0 to 19
  int32_t atari_auto_fire_button = 0;  // 0: button 1, 1: button 2
  int32_t auto_fire_on = 0;
  int32_t auto_fire_holding = 0;       // auto-fire holds its button down now
  int32_t active_joystick = 0;         // 0: the buttons drive player 1, 1: player 2
  int32_t clock_applied = 0;           // the clock last handed to the clock control
  std::string home_folder;             // prefix of every per-game file
  int32_t screenshot_number = 0;       // number of the next screenshot, 0 to 9
};

extern Settings settings;

// Zeroes the record, then gives the fields their start-up values.
void settings_set_startup_values();
