/*
 * Holds the single settings record that the other files share, and its start-up reset.
 */
#include "Settings.h"

Settings settings;

void settings_set_startup_values() {
  // Leaves clock_applied at 0, so apply_clock() sees a difference from 200 and programs the clock.
  settings = Settings{};
  settings.quillet_trans = 1;
  settings.home_folder = ".";
  settings.atari_speed_limiter = 60;
  settings.atari_auto_fire_period = 6;
  settings.atari_snd_enable = 1;
  settings.atari_render_mode = 0;
  settings.atari_vsync = 0;
  settings.auto_fire_on = 0;
  settings.auto_fire_holding = 0;
  settings.psp_reverse_analog = 0;
  settings.psp_cpu_clock = 200;
  settings.screenshot_number = 0;
  settings.atari_view_fps = 0;
}
