// load_joystick_file on any file: it opens, so it answers 0, and the
// auto-fire period ends within 0 to 19.
#include "FuzzSupport.h"
#include "Profiles.h"
#include "Session.h"
#include "Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::writeInput("default.joy", data, size);
  settings_set_startup_values();
  const Settings before = session().settings;
  fuzz::expect(load_joystick_file(path.c_str()), "a file that opens is read");
  fuzz::expect(session().settings.auto_fire_period >= 0 && session().settings.auto_fire_period <= 19,
               "auto-fire period 0 to 19");
  fuzz::expect(session().settings.cpu_clock_mhz == before.cpu_clock_mhz &&
                   session().settings.skip_frames == before.skip_frames,
               "only the three joystick fields change");
  return 0;
}
