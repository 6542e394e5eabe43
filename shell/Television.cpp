#include "Television.h"

#include "Audio.h"
#include "Cartridge.h"
#include "Machine.h"
#include "Picture.h"
#include "Recording.h"
#include "Region.h"
#include "Screen.h"
#include "Settings.h"

namespace {

struct TelevisionState {
  bool followed = false;             // the palette and the sound have followed a system
  TvSystem system = TvSystem::Ntsc;  // the one they followed
};
TelevisionState television;

RegionChoice region_setting() {
  switch (settings.region) {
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
  const RegionChoice choice = region_setting();
  if (choice == Machine::state.region_choice) return;
  Machine::setRegion(choice);
  if (!Machine::active() || Region::systemFor(choice, Cartridge::info.region) == Region::state.system) return;
  recording_stop();
  television_power_cycle();
}

void follow_system() {
  if (television.followed && television.system == Region::state.system) return;
  television.followed = true;
  television.system = Region::state.system;
  picture_build_palette();
  audio_set_source_rate(int32_t(Machine::audioSampleRate()));
  screen_clear();  // the other system's picture covered other rows of the screen
}

}  // namespace

void television_follow() {
  apply_region_setting();
  follow_system();
}

void television_power_cycle() {
  Riot::timer = RiotTimer{};
  Machine::reset();
}

void television_reset_state() { television = TelevisionState{}; }
