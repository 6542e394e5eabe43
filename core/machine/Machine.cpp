#include "Machine.h"

#include <array>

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

// A wait loop of two instructions, a read and a branch back to it
// ("BIT MSTAT / BPL back"): its first byte's opcode, the read's cycles and
// operand bytes. Only plain reads: nothing but the processor itself or the
// frame loop between slices could change what they see.
struct WaitRead {
  uint8_t cycles = 0;  // 0: not a wait loop's read
  uint8_t operand_bytes = 0;
};
constexpr std::array<WaitRead, 256> waitReads() {
  std::array<WaitRead, 256> reads{};
  reads[0x24] = {3, 1};  // BIT zp
  reads[0x2C] = {4, 2};  // BIT abs
  reads[0xA5] = {3, 1};  // LDA zp
  reads[0xAD] = {4, 2};  // LDA abs
  return reads;
}
constexpr std::array<WaitRead, 256> WAIT_READS = waitReads();

// Whether the branch opcode (bits 7-6: the flag, bit 5: its wanted value) is taken with status p.
inline bool branchTaken(uint8_t opcode, uint8_t p) {
  static constexpr uint8_t FLAGS[4] = {Cpu::FLAG_N, Cpu::FLAG_V, Cpu::FLAG_C, Cpu::FLAG_Z};
  return bool(p & FLAGS[opcode >> 6]) == bool(opcode & 0x20);
}

// The status a read of value leaves for the wait loop's opcode.
inline uint8_t statusAfterRead(uint8_t opcode, uint8_t value, uint8_t a, uint8_t p) {
  if (opcode == 0x24 || opcode == 0x2C) {
    p = uint8_t((p & ~(Cpu::FLAG_N | Cpu::FLAG_V | Cpu::FLAG_Z)) | (value & (Cpu::FLAG_N | Cpu::FLAG_V)));
    return (a & value) ? p : uint8_t(p | Cpu::FLAG_Z);
  }
  p = uint8_t((p & ~(Cpu::FLAG_N | Cpu::FLAG_Z)) | (value & Cpu::FLAG_N));
  return value ? p : uint8_t(p | Cpu::FLAG_Z);
}

// The processor sits in a wait loop that cannot end before clock `clocks`:
// its instructions are accounted for without being run one by one, with the
// same cycles, timer steps and final registers as running them. Returns
// false, changing nothing, when the processor is anywhere else.
bool skipWaitLoop(uint32_t clocks, const uint8_t* memory) {
  CpuRegisters& r = Cpu::registers;
  const uint8_t opcode = memory[r.pc];
  const WaitRead read = WAIT_READS[opcode];
  if (!read.cycles || Cpu::halted()) return false;
  const uint16_t branch_at = uint16_t(r.pc + 1 + read.operand_bytes);
  const uint8_t branch = memory[branch_at];
  // A branch opcode whose offset leads back to the read.
  if ((branch & 0x1F) != 0x10 || uint8_t(memory[uint16_t(branch_at + 1)] + 2 + 1 + read.operand_bytes) != 0)
    return false;
  const uint16_t after_branch = uint16_t(branch_at + 2);
  const uint16_t address = read.operand_bytes == 1
                               ? memory[uint16_t(r.pc + 1)]
                               : uint16_t(memory[uint16_t(r.pc + 2)] << 8 | memory[uint16_t(r.pc + 1)]);
  // The loop's own bytes and its operand must all read as plain memory.
  for (uint16_t at = r.pc; at != uint16_t(after_branch); ++at)
    if (Memory::readHasEffects(at)) return false;
  if (Memory::readHasEffects(address)) return false;
  const uint8_t value = memory[address];
  const uint8_t p = statusAfterRead(opcode, value, r.a, r.p);
  if (!branchTaken(branch, p)) return false;
  const uint32_t branch_cycles = 3 + (((after_branch ^ r.pc) & 0xFF00) ? 1 : 0);
  const uint32_t read_clocks = CLOCKS_PER_CYCLE * read.cycles;
  const uint32_t branch_clocks = CLOCKS_PER_CYCLE * branch_cycles;
  if (opcode == 0xA5 || opcode == 0xAD) r.a = value;
  r.p = p;
  // As the instruction-by-instruction loop would stop: at the loop's head or
  // just after its read, on the first instruction that reaches clocks.
  // The timer steps as it would after each instruction, until it stops.
  while (Riot::timer.running && state.cycle_counter < clocks) {
    state.cycle_counter += read_clocks;
    Riot::updateTimer(read.cycles);
    if (state.cycle_counter >= clocks) {
      r.pc = branch_at;
      return true;
    }
    state.cycle_counter += branch_clocks;
    if (Riot::timer.running) Riot::updateTimer(uint8_t(branch_cycles));
  }
  if (state.cycle_counter >= clocks) return true;
  const uint32_t remaining = clocks - state.cycle_counter;
  const uint32_t pair = read_clocks + branch_clocks;
  const uint32_t pairs = remaining > read_clocks ? (remaining - read_clocks + pair - 1) / pair : 0;
  state.cycle_counter += pairs * pair;
  if (state.cycle_counter < clocks) {
    state.cycle_counter += read_clocks;
    r.pc = branch_at;
  }
  return true;
}

// Runs the processor up to clock `clocks` of the line; EndPhase when a WSYNC
// made it wait for the line's end. A traced run shows every instruction, so
// only an untraced one skips wait loops.
template <bool TRACED>
Step runProcessorUntil(uint32_t clocks, uint8_t* memory) {
  while (state.cycle_counter < clocks) {
    if constexpr (!TRACED) {
      if (WAIT_READS[memory[Cpu::registers.pc]].cycles && skipWaitLoop(clocks, memory)) return Step::Continue;
    }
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

bool loadCartridge(const uint8_t* data, uint32_t length) {
  return startLoaded(Cartridge::loadData(data, length));
}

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
  Riot::storeCount();  // for those who look at the memory array between frames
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
