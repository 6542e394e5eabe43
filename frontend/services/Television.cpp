#include "Television.h"

#include "Audio.h"
#include "Picture.h"
#include "Recording.h"
#include "Screen.h"
#include "Session.h"
#include "Settings.h"

namespace {

RegionChoice region_choice_of(int32_t setting) {
  switch (setting) {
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
  const RegionChoice choice = region_choice_of(session().settings.region);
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

TvSystem television_system_for(int32_t region_setting) {
  const Console& console = session().console();
  return Region::systemFor(region_choice_of(region_setting), console.cartridge.info.region);
}

bool television_region_restarts(int32_t region_setting) {
  const Console& console = session().console();
  return console.active() && region_choice_of(region_setting) != console.state.region_choice &&
         television_system_for(region_setting) != console.region.state.system;
}

void television_follow() {
  apply_region_setting();
  follow_system();
}

void television_power_cycle() { session().console().powerCycle(); }
