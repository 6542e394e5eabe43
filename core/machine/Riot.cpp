/*
 * Turns a frame's input bytes into port bits and counts the interval timer down by processor
 * cycles. setInput writes straight into the bus array, because Memory::write drops writes to
 * INPT0-INPT5 and SWCHB. writeTimer loads the count, and updateTimer then takes off the cycles of
 * each instruction while the timer runs, showing the rest in INTIM.
 */
#include "Riot.h"

#include "Memory.h"

const char* const MACHINE_KEY_NAMES[MACHINE_KEY_COUNT] = {
    "J1 RIGHT", "J1 LEFT", "J1 DOWN", "J1 UP", "J1 FIRE1", "J1 FIRE2",
    "J2 RIGHT", "J2 LEFT", "J2 DOWN", "J2 UP", "J2 FIRE1", "J2 FIRE2",
    "RESET",    "SELECT",  "PAUSE",   "LDIFF", "RDIFF",
};

namespace Riot {

RiotTimer timer;

namespace {

constexpr uint16_t INPT0 = 0x0008;

// Port bit driven by each joystick and switch input: cleared while pressed.
struct PortBit {
  uint16_t address;
  uint8_t mask;
};
// Indexed by MachineKey, so the order must match the enum; the empty entries are the fire buttons,
// which setInput sends to setButton.
constexpr PortBit ACTIVE_LOW_BITS[MACHINE_KEY_COUNT] = {
    {Memory::SWCHA, 0x80}, {Memory::SWCHA, 0x40}, {Memory::SWCHA, 0x20}, {Memory::SWCHA, 0x10},
    {0, 0},                {0, 0},
    {Memory::SWCHA, 0x08}, {Memory::SWCHA, 0x04}, {Memory::SWCHA, 0x02}, {Memory::SWCHA, 0x01},
    {0, 0},                {0, 0},
    {Memory::SWCHB, 0x01}, {Memory::SWCHB, 0x02}, {Memory::SWCHB, 0x08},
    {Memory::SWCHB, 0x40}, {Memory::SWCHB, 0x80},
};

void setBit(uint8_t* memory, uint16_t address, uint8_t mask, bool set) {
  if (set)
    memory[address] |= mask;
  else
    memory[address] &= uint8_t(~mask);
}

// A fire button sets its own INPTn bit 7 and clears the player's shared
// INPT4/INPT5 bit 7; the second button of a player is applied last and decides.
void setButton(uint8_t* memory, uint8_t pressed, uint16_t ownPort, uint16_t sharedPort) {
  setBit(memory, ownPort, 0x80, pressed != 0);
  setBit(memory, sharedPort, 0x80, pressed == 0);
}

}  // namespace

void setInput(const MachineInput& input) {
  uint8_t* memory = Memory::base();
  for (int key = 0; key < MACHINE_KEY_COUNT; ++key) {
    switch (key) {
      case J1_FIRE1: setButton(memory, input[key], INPT0 + 0, INPT0 + 4); break;
      case J1_FIRE2: setButton(memory, input[key], INPT0 + 1, INPT0 + 4); break;
      case J2_FIRE1: setButton(memory, input[key], INPT0 + 2, INPT0 + 5); break;
      case J2_FIRE2: setButton(memory, input[key], INPT0 + 3, INPT0 + 5); break;
      default:
        // Released inputs are written too, so a bit returns to 1 without any memory of the last
        // frame.
        setBit(memory, ACTIVE_LOW_BITS[key].address, ACTIVE_LOW_BITS[key].mask, input[key] == 0);
        break;
    }
  }
}

void writeTimer(uint16_t timerRegister, uint8_t value) {
  static constexpr uint16_t INTERVALS[4] = {1, 8, 64, 1024};
  timer.interval = INTERVALS[timerRegister & 3];
  timer.running = true;
  // Writing 10 to 0x0296 gives 10 * 64 = 640 cycles. INTIM changes only at the next updateTimer:
  // after a 4-cycle store it shows 636 / 64 = 9.
  timer.clocks = int32_t(value) * timer.interval;
  timer.expired = false;
}

void updateTimer(uint8_t cycles) {
  timer.clocks -= cycles;
  if (!timer.expired) {
    if (timer.clocks > 0) {
      Memory::write(Memory::INTIM, uint8_t(timer.clocks / timer.interval));
    } else {
      // Restarts from one interval, dropping any overshoot; from here INTIM falls by one per cycle
      // instead of one per interval.
      timer.clocks = timer.interval;
      Memory::write(Memory::INTIM, 0);
      timer.expired = true;
      Memory::base()[Memory::TIMER_FLAG] |= 0x80;
    }
    return;
  }
  // The low byte keeps counting below zero: -1 shows as 255 and -255 as 1. Beyond that the timer
  // stops until the next timer write.
  if (timer.clocks >= -255) {
    Memory::write(Memory::INTIM, uint8_t(timer.clocks & 0xFF));
  } else {
    Memory::write(Memory::INTIM, 0);
    timer.running = false;
  }
}

}  // namespace Riot
