#include "Television.h"

#include "Audio.h"
#include "Picture.h"
#include "Recording.h"
#include "Screen.h"
#include "Session.h"
#include "Settings.h"

namespace {

RegionChoice region_setting() {
  switch (session().settings.region) {
    case int32_t(RegionChoice::Ntsc): return RegionChoice::Ntsc;
    case int32_t(RegionChoice::Pal): return RegionChoice::Pal;
    default: return RegionChoice::Auto;
  }
}

// The setting becomes the machine's choice for its resets. A choice that
// names the system already running changes nothing now; another one is a
// different console, so the game starts again on it. A recording cannot hold
// the switch, so it ends there.
void apply_region_setting() {
  Console& console = session().console();
  const RegionChoice choice = region_setting();
  if (choice == console.state.region_choice) return;
  console.setRegion(choice);
  if (!console.active() ||
      Region::systemFor(choice, console.cartridge.info.region) == console.region.state.system)
    return;
  recording_stop();
  television_power_cycle();
}

void follow_system() {
  Session& running = session();
  const Console& console = running.console();
  TelevisionFollowed& television = running.television;
  if (television.followed && television.system == console.region.state.system) return;
  television.followed = true;
  television.system = console.region.state.system;
  picture_build_palette();
  audio_set_source_rate(int32_t(console.audioSampleRate()));
  screen_clear();  // the other system's picture covered other rows of the screen
}

}  // namespace

void television_follow() {
  apply_region_setting();
  follow_system();
}

void television_power_cycle() { session().console().powerCycle(); }
