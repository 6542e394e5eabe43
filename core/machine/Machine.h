// Machine: the console as a whole. reset puts every chip and the memory into
// their power-on state and maps the boot ROM or the cartridge; runFrame runs
// one 262-line television frame.
#pragma once
#include <cstdint>

#include "Riot.h"

namespace Machine {

constexpr uint32_t CLOCKS_PER_LINE = 456;   // Maria clocks in one scanline
constexpr uint32_t CLOCKS_PER_CYCLE = 4;    // Maria clocks per processor cycle
constexpr uint32_t PHASE_A_CLOCKS = 28;     // processor time before Maria's DMA

struct State {
  bool active = false;         // a successful reset makes frames run
  bool paused = false;         // no frames while set; every reset clears it
  uint32_t cycle_counter = 0;  // Maria clocks used in the current line
  uint8_t frame_counter = 0;   // frames since reset, wrapped at frames_per_second
};

extern State state;

void reset();
void runFrame(const MachineInput& input);
void pause(uint8_t flag);
void close();

inline bool active() { return state.active; }
inline bool paused() { return state.paused; }

}  // namespace Machine
