// load_settings_file on any file. Whatever the lines hold, the fields that
// would do harm out of range end within the menus' ranges, and the clock
// read is the clock applied.
#include "FuzzSupport.h"
#include "Profiles.h"
#include "Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::writeInput("default.set", data, size);
  settings_set_startup_values();
  settings.clock_applied = 200;
  load_settings_file(path.c_str());
  const Settings& s = settings;
  fuzz::expect(s.psp_skip_max_frame >= 0 && s.psp_skip_max_frame <= 25, "frame skip 0 to 25");
  fuzz::expect(s.atari_render_mode == 0, "one render mode");
  fuzz::expect(s.atari_speed_limiter >= 0 && s.atari_speed_limiter <= 60, "speed limit 0 to 60");
  fuzz::expect(s.atari_auto_fire_period >= 0 && s.atari_auto_fire_period <= 19, "auto-fire period 0 to 19");
  fuzz::expect(s.clock_applied == s.psp_cpu_clock, "the clock read is applied");
  fuzz::expect(s.home_folder == ".", "the home folder is no setting");
  return 0;
}
