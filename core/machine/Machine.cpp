#include "Machine.h"

#include "Bios.h"
#include "Cartridge.h"
#include "Cpu.h"
#include "Database.h"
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
// WSYNC ends the line unless the cartridge asks for it to be ignored. The
// trace hook is a template choice so that untraced frames never test for it.
template <bool TRACED>
inline Step processorStep(uint8_t* memory) {
  if constexpr (TRACED) state.trace(state.trace_context);
  uint32_t cycles = Cpu::executeInstruction();
  state.cycle_counter += CLOCKS_PER_CYCLE * cycles;
  if (Riot::timer.running) Riot::updateTimer(uint8_t(cycles));
  if (memory[Memory::WSYNC] && !(Cartridge::info.flags & CART_FLAG_IGNORE_WSYNC)) {
    if (state.cycle_counter < CLOCKS_PER_LINE) Riot::passClocks(CLOCKS_PER_LINE - state.cycle_counter);
    state.cycle_counter = CLOCKS_PER_LINE;
    memory[Memory::WSYNC] = 0;
    return Step::EndPhase;
  }
  return Step::Continue;
}

// Runs the processor up to clock `clocks` of the line; EndPhase when a WSYNC
// made it wait for the line's end.
template <bool TRACED>
Step runProcessorUntil(uint32_t clocks, uint8_t* memory) {
  while (state.cycle_counter < clocks) {
    if (processorStep<TRACED>(memory) == Step::EndPhase) return Step::EndPhase;
  }
  return Step::Continue;
}

// The display-list interrupt: the 6502 takes it as soon as Maria's DMA lets
// it run again, and its seven cycles are the line's like any other.
void enterDisplayListInterrupt() {
  Maria::state.dli_pending = false;
  const uint32_t cycles = Cpu::nmi();
  state.cycle_counter += CLOCKS_PER_CYCLE * cycles;
  if (Riot::timer.running) Riot::updateTimer(uint8_t(cycles));
}

template <bool TRACED>
void runLine(uint8_t* memory) {
  const uint16_t line = Maria::state.line_number;
  const ScreenWindow& dma = Region::state.dma_window;
  if (line == dma.top) memory[Memory::MSTAT] = 0x00;
  if (line == dma.bottom + 1) memory[Memory::MSTAT] = 0x80;

  state.cycle_counter %= CLOCKS_PER_LINE;
  const Step first = runProcessorUntil<TRACED>(uint32_t(Maria::DMA_START_CLOCK), memory);
  // Maria halts the processor for its DMA. A processor already waiting for
  // the line's end (WSYNC) loses nothing more: the DMA falls in its wait.
  const int32_t dma_cost = Maria::fetchLine();
  if (first == Step::Continue && !(Cartridge::info.flags & CART_FLAG_NO_DMA_CHARGE)) {
    state.cycle_counter += uint32_t(dma_cost);
    Riot::passClocks(uint32_t(dma_cost));
  }
  if (Maria::state.dli_pending) enterDisplayListInterrupt();
  // Register writes made before the visible part of the line starts show on it.
  runProcessorUntil<TRACED>(uint32_t(Maria::VISIBLE_START_CLOCK), memory);
  Maria::outputLine();
  runProcessorUntil<TRACED>(CLOCKS_PER_LINE, memory);

  Tia::process(2);
  if (Cartridge::info.pokey) {
    Pokey::process(2);
    // A pending timer interrupt holds the IRQ line low until the program clears it.
    if (Pokey::irqPending()) state.cycle_counter += CLOCKS_PER_CYCLE * Cpu::irq();
  }
}

}  // namespace

namespace {

// What follows every successful load: the database's word on the cartridge, then the power-on.
bool startLoaded(bool loaded) {
  if (!loaded) return false;
  Database::load(Cartridge::info.digest);
  reset();
  return true;
}

}  // namespace

bool loadCartridge(const std::string& fileName) { return startLoaded(Cartridge::loadFile(fileName)); }

bool loadCartridge(const uint8_t* data, uint32_t length) { return startLoaded(Cartridge::loadData(data, length)); }

void reset() { resetAs(Region::systemFor(state.region_choice, Cartridge::info.region)); }

void resetAs(TvSystem system) {
  if (!Cartridge::isLoaded()) return;
  HighScore::flush();  // the battery RAM outlives the reset that clears memory
  SaveKey::flush();
  state.frame_counter = 0;
  Region::reset(system);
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
  // A hook set or cleared inside the frame takes effect at the next one.
  const bool traced = state.trace != nullptr;
  for (Maria::state.line_number = 1; Maria::state.line_number <= Region::state.lines_per_frame;
       ++Maria::state.line_number) {
    if (traced)
      runLine<true>(memory);
    else
      runLine<false>(memory);
  }
  if (++state.frame_counter >= Region::state.frames_per_second) state.frame_counter = 0;
  HighScore::frame();
}

bool flushSaveDevices() {
  const bool highScores = HighScore::flush();
  return SaveKey::flush() && highScores;
}

void setRegion(RegionChoice choice) { state.region_choice = choice; }

void setTraceHook(TraceHook hook, void* context) {
  state.trace = hook;
  state.trace_context = context;
}

}  // namespace Machine
