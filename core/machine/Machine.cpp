#include "Machine.h"

#include "Bios.h"
#include "Cartridge.h"
#include "Cpu.h"
#include "HighScore.h"
#include "Maria.h"
#include "Memory.h"
#include "Pokey.h"
#include "Region.h"
#include "Riot.h"
#include "SaveKey.h"
#include "Tia.h"

namespace Machine {

State state;

namespace {

enum class Step { Continue, EndPhase };

// One instruction, its cycles charged to the line and the timer; a pending
// WSYNC ends the line unless the cartridge asks for it to be ignored.
inline Step processorStep(uint8_t* memory) {
  uint32_t cycles = Cpu::executeInstruction();
  state.cycle_counter += CLOCKS_PER_CYCLE * cycles;
  if (Riot::timer.running) Riot::updateTimer(uint8_t(cycles));
  if (memory[Memory::WSYNC] && !(Cartridge::info.flags & CART_FLAG_IGNORE_WSYNC)) {
    state.cycle_counter = CLOCKS_PER_LINE;
    memory[Memory::WSYNC] = 0;
    return Step::EndPhase;
  }
  return Step::Continue;
}

void runProcessorUntil(uint32_t clocks, uint8_t* memory) {
  while (state.cycle_counter < clocks) {
    if (processorStep(memory) == Step::EndPhase) return;
  }
}

void runLine(uint8_t* memory) {
  uint16_t line = Maria::state.line_number;
  if (line == Region::dma_window.top) memory[Memory::MSTAT] = 0x00;
  if (line == Region::dma_window.bottom) memory[Memory::MSTAT] = 0x80;

  state.cycle_counter %= CLOCKS_PER_LINE;
  runProcessorUntil(PHASE_A_CLOCKS, memory);
  int32_t dma_cost = Maria::renderLine();
  if (Cartridge::info.flags & CART_FLAG_CYCLE_STEALING) state.cycle_counter += uint32_t(dma_cost);
  runProcessorUntil(CLOCKS_PER_LINE, memory);

  Tia::process(2);
  if (Cartridge::info.pokey) Pokey::process(2);
}

}  // namespace

void reset() {
  if (!Cartridge::isLoaded()) return;
  HighScore::flush();  // the battery RAM outlives the reset that clears memory
  SaveKey::flush();
  state.paused = false;
  state.frame_counter = 0;
  Region::reset();
  Tia::clearSamples();
  Tia::reset();
  Pokey::clearSamples();
  Pokey::reset();
  Memory::reset();
  Maria::clearFrame();
  Maria::reset();
  Riot::resetPorts();
  // The RIOT timer has no reset step: it survives.
  if (Bios::enabled)
    Bios::store();
  else
    Cartridge::store();
  state.cycle_counter = Cpu::resetSequence();
  state.active = true;
}

void runFrame(const MachineInput& input) {
  uint8_t* memory = Memory::base();
  Riot::setInput(input);
  for (Maria::state.line_number = 1; Maria::state.line_number <= Region::lines_per_frame;
       ++Maria::state.line_number) {
    runLine(memory);
  }
  if (++state.frame_counter >= Region::frames_per_second) state.frame_counter = 0;
  HighScore::frame();
}

void pause(uint8_t flag) {
  if (state.active) state.paused = flag != 0;
}

void close() {
  state.active = false;
  state.paused = false;
  HighScore::flush();
  SaveKey::flush();
  Cartridge::release();
  Maria::reset();
  Maria::clearFrame();
  Memory::reset();
  Tia::reset();
  Tia::clearSamples();
}

}  // namespace Machine
