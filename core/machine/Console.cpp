#include "Console.h"

#include <array>

#include "SaveState.h"
#include "StateIo.h"

namespace {

enum class Step { Continue, EndPhase };

// After an instruction: a pending WSYNC ends the line unless the cartridge
// asks for it to be ignored.
inline Step afterInstruction(Console& console, uint8_t* memory) {
  if (memory[Memory::WSYNC] && !(console.cartridge.info.flags & CART_FLAG_IGNORE_WSYNC)) {
    if (console.state.cycle_counter < Console::CLOCKS_PER_LINE)
      console.riot.passClocks(Console::CLOCKS_PER_LINE - console.state.cycle_counter);
    console.state.cycle_counter = Console::CLOCKS_PER_LINE;
    memory[Memory::WSYNC] = 0;
    return Step::EndPhase;
  }
  return Step::Continue;
}

// One instruction, its cycles charged to the line and the timer. The trace
// hook is a template choice so that untraced frames never test for it.
template <bool TRACED>
inline Step processorStep(Console& console, uint8_t* memory) {
  if constexpr (TRACED) console.state.trace(console.state.trace_context);
  uint32_t cycles = console.cpu.executeInstruction();
  console.state.cycle_counter += Console::CLOCKS_PER_CYCLE * cycles;
  if (console.riot.timer.running) console.riot.updateTimer(uint8_t(cycles));
  return afterInstruction(console, memory);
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
bool skipWaitLoop(Console& console, uint32_t clocks, const uint8_t* memory) {
  CpuRegisters& r = console.cpu.registers;
  const uint8_t opcode = memory[r.pc];
  const WaitRead read = WAIT_READS[opcode];
  if (!read.cycles || console.cpu.halted()) return false;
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
    if (!console.memory.readIsPlain(at)) return false;
  if (!console.memory.readIsPlain(address)) return false;
  const uint8_t value = memory[address];
  const uint8_t p = statusAfterRead(opcode, value, r.a, r.p);
  if (!branchTaken(branch, p)) return false;
  const uint32_t branch_cycles = 3 + (((after_branch ^ r.pc) & 0xFF00) ? 1 : 0);
  const uint32_t read_clocks = Console::CLOCKS_PER_CYCLE * read.cycles;
  const uint32_t branch_clocks = Console::CLOCKS_PER_CYCLE * branch_cycles;
  if (opcode == 0xA5 || opcode == 0xAD) r.a = value;
  r.p = p;
  // As the instruction-by-instruction loop would stop: at the loop's head or
  // just after its read, on the first instruction that reaches clocks.
  // The timer steps as it would after each instruction, until it stops;
  // the pairs that end short of both the timer's next event and clocks are
  // counted at once.
  const uint32_t pair_cycles = read.cycles + branch_cycles;
  while (console.riot.timer.running && console.state.cycle_counter < clocks) {
    const int64_t before_event = console.riot.cyclesBeforeEvent();
    const uint32_t room = clocks - console.state.cycle_counter;  // a pair's read must end short of it
    const uint32_t pairs_in_time =
        room > read_clocks ? (room - read_clocks - 1) / (read_clocks + branch_clocks) : 0;
    const int64_t pairs_in_count = before_event > 0 ? (before_event - 1) / pair_cycles : 0;
    const uint32_t pairs = uint32_t(pairs_in_count < int64_t(pairs_in_time) ? pairs_in_count : pairs_in_time);
    if (pairs > 0) {
      console.state.cycle_counter += pairs * (read_clocks + branch_clocks);
      console.riot.countWithoutEvent(pairs * pair_cycles);
      continue;
    }
    console.state.cycle_counter += read_clocks;
    console.riot.updateTimer(read.cycles);
    if (console.state.cycle_counter >= clocks) {
      r.pc = branch_at;
      return true;
    }
    console.state.cycle_counter += branch_clocks;
    if (console.riot.timer.running) console.riot.updateTimer(uint8_t(branch_cycles));
  }
  if (console.state.cycle_counter >= clocks) return true;
  const uint32_t remaining = clocks - console.state.cycle_counter;
  const uint32_t pair = read_clocks + branch_clocks;
  const uint32_t pairs = remaining > read_clocks ? (remaining - read_clocks + pair - 1) / pair : 0;
  console.state.cycle_counter += pairs * pair;
  if (console.state.cycle_counter < clocks) {
    console.state.cycle_counter += read_clocks;
    r.pc = branch_at;
  }
  return true;
}

// Runs the processor up to clock `clocks` of the line; EndPhase when a WSYNC
// made it wait for the line's end. A traced run shows every instruction, so
// it steps them one by one; an untraced one skips wait loops and runs the
// rest in runs of instructions (Cpu::runUntil), which end where a single
// step could see something to do: after an instruction that reached a chip
// (a WSYNC among them) and before a wait loop's read.
template <bool TRACED>
Step runProcessorUntil(Console& console, uint32_t clocks, uint8_t* memory) {
  while (console.state.cycle_counter < clocks) {
    if constexpr (!TRACED) {
      if (WAIT_READS[memory[console.cpu.registers.pc]].cycles && skipWaitLoop(console, clocks, memory))
        return Step::Continue;
      if (!console.cpu.halted()) {
        console.cpu.runUntil(clocks);
        if (afterInstruction(console, memory) == Step::EndPhase) return Step::EndPhase;
        continue;
      }
    }
    if (processorStep<TRACED>(console, memory) == Step::EndPhase) return Step::EndPhase;
  }
  return Step::Continue;
}

// The display-list interrupt: the 6502 takes it as soon as Maria's DMA lets
// it run again, and its seven cycles are the line's like any other.
void enterDisplayListInterrupt(Console& console) {
  console.maria.state.dli_pending = false;
  const uint32_t cycles = console.cpu.nmi();
  console.state.cycle_counter += Console::CLOCKS_PER_CYCLE * cycles;
  if (console.riot.timer.running) console.riot.updateTimer(uint8_t(cycles));
}

template <bool TRACED>
void runLine(Console& console, uint8_t* memory) {
  const uint16_t line = console.maria.state.line_number;
  const ScreenWindow& dma = console.region.state.dma_window;
  if (line == dma.top) memory[Memory::MSTAT] = 0x00;
  if (line == dma.bottom + 1) memory[Memory::MSTAT] = 0x80;

  console.state.cycle_counter %= Console::CLOCKS_PER_LINE;
  const Step first = runProcessorUntil<TRACED>(console, uint32_t(Maria::DMA_START_CLOCK), memory);
  // Maria halts the processor for its DMA. A processor already waiting for
  // the line's end (WSYNC) loses nothing more: the DMA falls in its wait.
  const int32_t dma_cost = console.maria.fetchLine();
  if (first == Step::Continue && !(console.cartridge.info.flags & CART_FLAG_NO_DMA_CHARGE)) {
    console.state.cycle_counter += uint32_t(dma_cost);
    console.riot.passClocks(uint32_t(dma_cost));
  }
  if (console.maria.state.dli_pending) enterDisplayListInterrupt(console);
  // Register writes made before the visible part of the line starts show on it.
  runProcessorUntil<TRACED>(console, uint32_t(Maria::VISIBLE_START_CLOCK), memory);
  console.maria.outputLine();
  runProcessorUntil<TRACED>(console, Console::CLOCKS_PER_LINE, memory);

  console.tia.process(2);
  // The cartridge's chips make the line's samples too; a wired interrupt
  // output (a POKEY's pending timer, say) holds the IRQ line low until the
  // program clears it.
  CartridgeBus& bus = console.memory.cartridgeBus();
  if (bus.deviceCount() && bus.endLine(Console::CLOCKS_PER_LINE, 2))
    console.state.cycle_counter += Console::CLOCKS_PER_CYCLE * console.cpu.irq();
}

}  // namespace

// Every part is built on this console and starts from its members' initial
// values: a console before its first cartridge.
Console::Console()
    : database(*this),
      cartridge(*this),
      bios(*this),
      region(*this),
      memory(*this),
      riot(*this),
      ports(*this),
      save_key(*this),
      high_score(*this),
      cpu(*this),
      maria(*this),
      tia(*this),
      pokey(*this),
      ym2151(*this),
      covox(*this),
      xm(*this),
      mixer(*this) {}

Console::~Console() = default;

// What follows every successful load: the database's word on the cartridge, then the power-on.
bool Console::startLoaded(bool loaded) {
  if (!loaded) return false;
  database.load(cartridge.info.digest);
  reset();
  return true;
}

// A game must be playable: a headerless image that would start the processor
// outside the cartridge is refused here, as every loader of the program refuses it.
bool Console::loadCartridge(const std::string& fileName) {
  return startLoaded(cartridge.loadFile(fileName, Cartridge::Check::Playable));
}

bool Console::loadCartridge(const uint8_t* data, uint32_t length) {
  return startLoaded(cartridge.loadData(data, length, Cartridge::Check::Playable));
}

void Console::reset() { resetAs(Region::systemFor(state.region_choice, cartridge.info.region)); }

void Console::powerCycle() {
  riot.timer = RiotTimer{};
  reset();
}

void Console::resetAs(TvSystem system) {
  if (!cartridge.isLoaded()) return;
  high_score.release();  // the battery RAM outlives the reset that clears memory
  state.frame_counter = 0;
  region.reset(system);
  tia.clearSamples();
  tia.reset();
  pokey.clearSamples();
  pokey.reset();
  ym2151.clearSamples();
  ym2151.reset();
  covox.clearSamples();
  covox.reset();
  xm.reset();
  memory.reset();
  cartridge.plugDevices(false);  // the board's chips run from power-on, answering once it is mapped
  maria.clearFrame();
  maria.reset();
  riot.resetPorts();
  // The RIOT timer has no reset step: it survives.
  if (bios.enabled)
    bios.store();
  else
    cartridge.store();
  state.bios_mapped = bios.enabled && bios.isLoaded();
  state.cycle_counter = cpu.resetSequence();
  state.active = true;
}

void Console::runFrame(const MachineInput& input) {
  uint8_t* bytes = memory.base();
  riot.setInput(input);
  // A hook set or cleared inside the frame takes effect at the next one.
  const bool traced = state.trace != nullptr;
  for (maria.state.line_number = 1; maria.state.line_number <= region.state.lines_per_frame;
       ++maria.state.line_number) {
    if (traced)
      runLine<true>(*this, bytes);
    else
      runLine<false>(*this, bytes);
  }
  if (++state.frame_counter >= region.state.frames_per_second) state.frame_counter = 0;
  riot.storeCount();  // for those who look at the memory array between frames
}

void Console::setRegion(RegionChoice choice) { state.region_choice = choice; }

void Console::setTraceHook(TraceHook hook, void* context) {
  state.trace = hook;
  state.trace_context = context;
}

uint32_t Console::stateSize() { return SaveState::size(*this); }

uint32_t Console::saveState(uint8_t* out, uint32_t capacity) {
  return SaveState::write(*this, out, capacity);
}

bool Console::loadState(const uint8_t* data, uint32_t size, std::string* why) {
  return SaveState::read(*this, data, size, state_backup, why);
}

// A line holds 456 Maria clocks; the last instruction, the interrupt the
// POKEY holds at the line's end and Maria's DMA may carry the count past it.
void Console::describe(StateIo& io) {
  io.u32(state.cycle_counter, 0, 4 * CLOCKS_PER_LINE);
  io.u8(state.frame_counter, 59);  // wraps at the frame rate, 60 at most
}
