// load_settings_file on any file. Whatever the lines hold, the fields that
// would do harm out of range end within the menus' ranges, and the clock
// read is the clock applied.
#include "FuzzSupport.h"
#include "Profiles.h"
#include "Session.h"
#include "Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::writeInput("default.set", data, size);
  settings_set_startup_values();
  session().clock_applied = 200;
  load_settings_file(path.c_str());
  const Settings& s = session().settings;
  fuzz::expect(s.skip_frames >= 0 && s.skip_frames <= 25, "frame skip 0 to 25");
  fuzz::expect(s.render_mode == 0, "one render mode");
  fuzz::expect(s.speed_limit_fps >= 0 && s.speed_limit_fps <= 60, "speed limit 0 to 60");
  fuzz::expect(s.auto_fire_period >= 0 && s.auto_fire_period <= 19, "auto-fire period 0 to 19");
  fuzz::expect(session().clock_applied == s.cpu_clock_mhz, "the clock read is applied");
  return 0;
}
