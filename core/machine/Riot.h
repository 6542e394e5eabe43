// Riot: the console's input ports and interval timer. Port A (SWCHA) holds
// the joystick ports' pins 1-4, port B (SWCHB) the console switches and the
// two-button mode lines; each bit is an input or, when its direction register
// bit is set, an output that reads back as written. Once per frame the
// MachineInput sets the switches and the ports' joystick bytes; the timer
// counts down processor cycles and shows them through INTIM and its flag.
#pragma once
#include <array>
#include <cstdint>

// One byte per console input; non-zero means pressed or set.
enum MachineKey : uint8_t {
  J1_RIGHT = 0,
  J1_LEFT,
  J1_DOWN,
  J1_UP,
  J1_FIRE1,
  J1_FIRE2,
  J2_RIGHT,
  J2_LEFT,
  J2_DOWN,
  J2_UP,
  J2_FIRE1,
  J2_FIRE2,
  CONSOLE_RESET,
  CONSOLE_SELECT,
  CONSOLE_PAUSE,
  LEFT_DIFFICULTY,
  RIGHT_DIFFICULTY,
  MACHINE_KEY_COUNT
};

using MachineInput = std::array<uint8_t, MACHINE_KEY_COUNT>;

// The console inputs' names, as the keyboard files and menus write them ("J1 RIGHT" ... "RDIFF").
extern const char* const MACHINE_KEY_NAMES[MACHINE_KEY_COUNT];

struct RiotTimer {
  bool running = false;     // the frame loop advances the timer only while true
  int32_t clocks = 0;       // processor cycles left; negative after expiry
  uint16_t interval = 0;    // processor cycles per count: 1, 8, 64 or 1024
  bool expired = false;     // the count reached zero since the last timer write
  uint8_t held_clocks = 0;  // Maria clocks of a held processor short of a whole cycle
  // INTIM is worked out from clocks when read, not stored after every
  // instruction. Until the step after a write, an expiry, a stop or a memory
  // reset it shows the memory array's byte instead, as a stored count would.
  bool shows_stored = true;
  // The step that takes clocks to or below this needs more than the
  // subtraction (the expiry, the stop, or leaving the stored byte).
  int32_t event_at = INT32_MAX;
};

// The I/O side of the chip; plain data for save states.
struct RiotPorts {
  uint8_t a_latch = 0;      // SWCHA as last written
  uint8_t a_direction = 0;  // CTLSWA: 1 = output
  uint8_t b_latch = 0;      // SWCHB as last written
  uint8_t b_direction = 0;  // CTLSWB
  uint8_t switches = 0xFF;  // the console switches' lines, 0 = pressed (or difficulty B)
};

class Console;
class StateIo;

class Riot {
 public:
  explicit Riot(Console& console) : console(console) {}
  Riot(const Riot&) = delete;
  Riot& operator=(const Riot&) = delete;

  // Register addresses of the I/O side.
  static constexpr uint16_t SWCHA = 0x0280;
  static constexpr uint16_t CTLSWA = 0x0281;
  static constexpr uint16_t SWCHB = 0x0282;
  static constexpr uint16_t CTLSWB = 0x0283;

  // Survives machine resets: only timer writes change it.
  RiotTimer timer;
  RiotPorts ports;

  // The console's reset line: every port bit back to an input, the latches cleared.
  void resetPorts();

  // Save states: the timer (the RIOT block), the Maria clocks a held
  // processor is short of a whole cycle (HELD), the I/O side's latches and
  // direction registers (PORT, taken back as they were, the devices being
  // restored with their own block).
  void describe(StateIo& io);
  void describeHeldClocks(StateIo& io);
  void describePorts(StateIo& io);

  // Once a frame: the switches and the joystick bytes of input.
  void setInput(const MachineInput& input);

  // Processor reads and writes of 0x0280-0x0283.
  uint8_t readPort(uint16_t address);
  void writePort(uint16_t address, uint8_t value);

  // The latches and direction registers back from the memory array's copy of
  // them, once a save state's memory block is in place.
  void restorePorts();

  // Port 0 (left) or 1 (right) is in two-button mode: its SWCHB line (bit 2 or
  // bit 4) is an output driven to 0.
  bool twoButtonMode(int port);

  // register is 0x0294-0x0297 (the bus folds 0x029C-0x029F onto them).
  void writeTimer(uint16_t timerRegister, uint8_t value);

  // The timer after an instruction (or a part of a held stretch) of cycles:
  // one subtraction but at its events.
  void updateTimer(uint8_t cycles);

  // For a run of instructions counted in one go: the processor cycles the
  // running timer can count with no event (the step that reaches this many
  // needs updateTimer), and those cycles counted. Nothing of the chip but the
  // count changes before an event, so whoever reads the timer sees the same
  // as after one updateTimer per instruction.
  int64_t cyclesBeforeEvent() const { return int64_t(timer.clocks) - int64_t(timer.event_at); }
  void countWithoutEvent(uint32_t cycles) { timer.clocks -= int32_t(cycles); }

  // INTIM shows the memory array's byte until the next step (the memory was
  // cleared, or a save state's timer and memory were put back).
  void showStoredCount();
  // The memory array's INTIM byte as a read would give it, for those who look
  // at the array itself (debug views, save states, cheats).
  void storeCount();

  // INTIM (even addresses of 0x0284-0x0287) or the timer's flag (odd ones) as
  // a read gives them. readTimer is the processor's read, which also clears
  // the flag's bit 7; peekTimer leaves the chip as it is.
  uint8_t peekTimer(uint16_t address);
  uint8_t readTimer(uint16_t address);

  // Maria clocks in which the processor is held (Maria's DMA, a WSYNC wait):
  // its clock runs on, and so does the timer, a cycle every four clocks.
  void passClocks(uint32_t clocks);

 private:
  // The port bytes, and with them the TIA's inputs, into the memory array.
  void mirrorPortsIntoMemory();
  void mirrorIntoMemory();
  void timerEvent();

  Console& console;
};
