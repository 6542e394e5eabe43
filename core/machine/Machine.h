// Machine: the console as a whole. reset puts every chip and the memory into
// their power-on state for the cartridge's television system and maps the
// boot ROM or the cartridge; runFrame runs one television frame, line by line:
// the processor's first cycles, Maria's DMA (the processor halted), then the
// processor again while the line is shown.
#pragma once
#include <cstdint>
#include <string>

#include "Region.h"
#include "Riot.h"

namespace Machine {

constexpr uint32_t CLOCKS_PER_LINE = 456;  // Maria clocks in one scanline
constexpr uint32_t CLOCKS_PER_CYCLE = 4;   // Maria clocks per processor cycle

// Called before each instruction of the frames that start while it is set,
// with the context it was set with.
using TraceHook = void (*)(void* context);

struct State {
  bool active = false;                              // a successful reset makes frames run
  uint32_t cycle_counter = 0;                       // Maria clocks used in the current line
  uint8_t frame_counter = 0;                        // frames since reset, wrapped at frames_per_second
  RegionChoice region_choice = RegionChoice::Auto;  // kept across resets
  TraceHook trace = nullptr;
  void* trace_context = nullptr;
};

extern State state;

// Loads a cartridge from a file (plain, or the first cartridge in a zip
// archive) or from bytes the caller keeps, applies the cartridge database's
// corrections and resets. A refused cartridge leaves the running one as it
// was, running on; Cartridge::refusal() says why it was refused.
bool loadCartridge(const std::string& fileName);
bool loadCartridge(const uint8_t* data, uint32_t length);

void reset();
// A reset to a given system whatever the cartridge and the setting say: what a
// save state that recorded its system loads with.
void resetAs(TvSystem system);
void runFrame(const MachineInput& input);

// Writes the SaveKey's and the High Score Cartridge's memories to their files
// now; the program calls it when it ends. False when one could not be written.
bool flushSaveDevices();

// The television system the next reset installs: the cartridge's own (Auto)
// or one forced by the game's settings.
void setRegion(RegionChoice choice);
// What the front end paces and plays at, for the system reset installed.
inline uint16_t framesPerSecond() { return Region::state.frames_per_second; }
inline uint32_t audioSampleRate() { return Region::audioSampleRate(); }

void setTraceHook(TraceHook hook, void* context);

inline bool active() { return state.active; }

}  // namespace Machine
