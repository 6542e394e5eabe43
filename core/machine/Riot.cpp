#include "Riot.h"

#include "Console.h"
#include "StateIo.h"

const char* const MACHINE_KEY_NAMES[MACHINE_KEY_COUNT] = {
    "J1 RIGHT", "J1 LEFT",  "J1 DOWN",  "J1 UP", "J1 FIRE1", "J1 FIRE2", "J2 RIGHT", "J2 LEFT", "J2 DOWN",
    "J2 UP",    "J2 FIRE1", "J2 FIRE2", "RESET", "SELECT",   "PAUSE",    "LDIFF",    "RDIFF",
};

namespace {

// The switches' lines in SWCHB; the bits left over (2, 4, 5) are pulled high.
struct SwitchBit {
  MachineKey key;
  uint8_t mask;
};
constexpr SwitchBit SWITCH_BITS[] = {
    {CONSOLE_RESET, 0x01},   {CONSOLE_SELECT, 0x02},   {CONSOLE_PAUSE, 0x08},
    {LEFT_DIFFICULTY, 0x40}, {RIGHT_DIFFICULTY, 0x80},
};

uint8_t switchLines(const MachineInput& input) {
  uint8_t lines = 0xFF;
  for (const SwitchBit& s : SWITCH_BITS)
    if (input[s.key]) lines &= uint8_t(~s.mask);
  return lines;
}

uint8_t merge(uint8_t latch, uint8_t direction, uint8_t inputs) {
  return uint8_t((latch & direction) | (inputs & ~direction));
}

}  // namespace

// The port bytes in the memory array follow the chip, for the readers that
// look at memory directly (debug views, cheats) and for save states, which
// carry them in the memory block.
void Riot::mirrorPortsIntoMemory() {
  uint8_t* memory = console.memory.base();
  memory[SWCHA] = readPort(SWCHA);
  memory[CTLSWA] = ports.a_direction;
  memory[SWCHB] = readPort(SWCHB);
  memory[CTLSWB] = ports.b_direction;
}

void Riot::mirrorIntoMemory() {
  mirrorPortsIntoMemory();
  uint8_t* memory = console.memory.base();
  for (uint16_t address = 0x0008; address <= 0x000D; ++address)
    memory[address] = console.tia.peekInput(address);
}

void Riot::resetPorts() {
  const uint8_t switches = ports.switches;
  ports = RiotPorts{};
  ports.switches = switches;
  console.tia.resetInputs();
  console.ports.applyChoice(console.cartridge.info);
}

void Riot::setInput(const MachineInput& input) {
  ports.switches = switchLines(input);
  console.ports.beginFrame(input);
  mirrorIntoMemory();
}

uint8_t Riot::readPort(uint16_t address) {
  switch (address & 3) {
    case 0:
      return merge(ports.a_latch, ports.a_direction,
                   uint8_t(console.ports.pins(0) << 4 | console.ports.pins(1)));
    case 1: return ports.a_direction;
    case 2: return merge(ports.b_latch, ports.b_direction, ports.switches);
    default: return ports.b_direction;
  }
}

void Riot::writePort(uint16_t address, uint8_t value) {
  switch (address & 3) {
    case 0: ports.a_latch = value; break;
    case 1: ports.a_direction = value; break;
    case 2: ports.b_latch = value; break;
    default: ports.b_direction = value; break;
  }
  mirrorPortsIntoMemory();
  if ((address & 3) < 2) console.ports.consoleChanged();
}

void Riot::restorePorts() {
  const uint8_t* memory = console.memory.base();
  // Only the output bits of a latch are ever read, and the mirror holds them as written.
  ports.a_latch = memory[SWCHA];
  ports.a_direction = memory[CTLSWA];
  ports.b_latch = memory[SWCHB];
  ports.b_direction = memory[CTLSWB];
}

bool Riot::twoButtonMode(int port) {
  const uint8_t bit = port == 0 ? 0x04 : 0x10;
  return (ports.b_direction & bit) && !(ports.b_latch & bit);
}

void Riot::writeTimer(uint16_t timerRegister, uint8_t value) {
  static constexpr uint16_t INTERVALS[4] = {1, 8, 64, 1024};
  timer.interval = INTERVALS[timerRegister & 3];
  timer.running = true;
  timer.clocks = int32_t(value) * timer.interval;
  timer.expired = false;
  showStoredCount();  // the new count shows from the next step on
}

void Riot::passClocks(uint32_t clocks) {
  clocks += timer.held_clocks;
  timer.held_clocks = uint8_t(clocks % 4);
  uint32_t cycles = clocks / 4;
  if (!timer.running || cycles == 0) return;
  // A stretch that reaches no event is one subtraction.
  if (int64_t(timer.clocks) - int64_t(cycles) > int64_t(timer.event_at)) {
    timer.clocks -= int32_t(cycles);
    return;
  }
  // In steps no longer than an instruction's, so that expiry lands where it would.
  constexpr uint32_t STEP = 8;
  while (cycles > 0 && timer.running) {
    const uint32_t step = cycles < STEP ? cycles : STEP;
    updateTimer(uint8_t(step));
    cycles -= step;
  }
}

void Riot::showStoredCount() {
  timer.shows_stored = true;
  timer.event_at = INT32_MAX;
}

// The expiry, the stop or the first step after the stored byte showed; kept
// out of line so that the step stays a subtraction and a test where it is used.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void Riot::timerEvent() {
  timer.shows_stored = false;
  uint8_t* memory = console.memory.base();
  if (!timer.expired) {
    if (timer.clocks > 0) {
      timer.event_at = 0;
      return;
    }
    // The count reached zero: INTIM shows 0 for one step, then the cycles
    // since, counting down from the interval.
    timer.clocks = timer.interval;
    timer.expired = true;
    memory[Memory::INTIM] = 0;
    memory[Memory::TIMER_FLAG] |= 0x80;
    showStoredCount();
    return;
  }
  if (timer.clocks >= -255) {
    timer.event_at = -256;
    return;
  }
  memory[Memory::INTIM] = 0;
  timer.running = false;
  showStoredCount();
}

void Riot::updateTimer(uint8_t cycles) {
  timer.clocks -= cycles;
  if (timer.clocks <= timer.event_at) timerEvent();
}

void Riot::storeCount() { console.memory.base()[Memory::INTIM] = peekTimer(Memory::INTIM); }

uint8_t Riot::peekTimer(uint16_t address) {
  const uint8_t* memory = console.memory.base();
  if (address & 1) return memory[Memory::TIMER_FLAG];
  if (!timer.running || timer.shows_stored) return memory[Memory::INTIM];
  if (!timer.expired) return uint8_t(timer.clocks / timer.interval);
  return uint8_t(timer.clocks & 0xFF);
}

uint8_t Riot::readTimer(uint16_t address) {
  const uint8_t result = peekTimer(address);
  console.memory.base()[Memory::TIMER_FLAG] &= 0x7F;
  return result;
}

// The count a timer write sets is at most 255 intervals of 1024 cycles;
// after its expiry it runs on below zero for 256 cycles more before it stops.
void Riot::describe(StateIo& io) {
  io.flag(timer.running);
  io.i32(timer.clocks, -0x10000, 255 * 1024);
  io.u16(timer.interval, 1024);
  io.flag(timer.expired);
  // The count divides by the interval: only the chip's four, or none on a
  // timer never started.
  const uint16_t interval = timer.interval;
  io.require(interval == 1 || interval == 8 || interval == 64 || interval == 1024 ||
             (interval == 0 && !timer.running));
  if (io.loading()) showStoredCount();  // the memory block holds the count as it was saved
}

void Riot::describeHeldClocks(StateIo& io) { io.u8(timer.held_clocks, 3); }

// Only the output bits of a latch are ever read; the memory block holds the
// ports' bytes as the program last saw them.
void Riot::describePorts(StateIo& io) {
  io.u8(ports.a_latch);
  io.u8(ports.a_direction);
  io.u8(ports.b_latch);
  io.u8(ports.b_direction);
}
