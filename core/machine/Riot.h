// Riot: the console's input ports and interval timer. Once per frame the
// MachineInput becomes the bits of SWCHA, SWCHB and INPT0-INPT5; the timer
// counts down processor cycles and shows them through INTIM and its flag.
#pragma once
#include <array>
#include <cstdint>

// One byte per console input; non-zero means pressed or set.
enum MachineKey : uint8_t {
  J1_RIGHT = 0, J1_LEFT, J1_DOWN, J1_UP, J1_FIRE1, J1_FIRE2,
  J2_RIGHT, J2_LEFT, J2_DOWN, J2_UP, J2_FIRE1, J2_FIRE2,
  CONSOLE_RESET, CONSOLE_SELECT, CONSOLE_PAUSE, LEFT_DIFFICULTY, RIGHT_DIFFICULTY,
  MACHINE_KEY_COUNT
};

using MachineInput = std::array<uint8_t, MACHINE_KEY_COUNT>;

// The console inputs' names, as the keyboard files and menus write them ("J1 RIGHT" ... "RDIFF").
extern const char* const MACHINE_KEY_NAMES[MACHINE_KEY_COUNT];

struct RiotTimer {
  bool running = false;    // the frame loop advances the timer only while true
  int32_t clocks = 0;      // processor cycles left; negative after expiry
  uint16_t interval = 0;   // processor cycles per count: 1, 8, 64 or 1024
  bool expired = false;    // the count reached zero since the last timer write
};

namespace Riot {

// Survives machine resets: only timer writes change it.
extern RiotTimer timer;

void setInput(const MachineInput& input);

// register is 0x0294-0x0297 (the bus folds 0x029C-0x029F onto them).
void writeTimer(uint16_t timerRegister, uint8_t value);

void updateTimer(uint8_t cycles);

}  // namespace Riot
