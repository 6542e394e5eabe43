// Television: the front end kept in step with the console's television system.
// The game's Region setting reaches the console as a power cycle, as moving a
// cartridge to the other console would be; and whenever the running system
// changes (a game, a reset, a save state, the setting), the palette, the
// sound's input rate and the screen follow it.
#pragma once
#include "Region.h"

// The system the palette, the sound's input rate and the screen last
// followed, kept by the session: a new session's console is followed afresh.
struct TelevisionFollowed {
  bool followed = false;             // the palette and the sound have followed a system
  TvSystem system = TvSystem::Ntsc;  // the one they followed
};

// The system a game would run on with the Region setting given.
TvSystem television_system_for(int32_t region_setting);
// True when the Region setting given would start the running game again on
// the other system: the settings menu asks before it applies one.
bool television_region_restarts(int32_t region_setting);

// Once before each frame of play and after each game load; when nothing
// changed it costs two comparisons.
void television_follow();

// The console switched off and on (Console::powerCycle): the console starts
// as the runner starts it, the RIOT's timer too.
void television_power_cycle();
