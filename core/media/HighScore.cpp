#include "HighScore.h"

#include <cstring>

#include "Console.h"

bool HighScore::setRom(const uint8_t* data, size_t size) {
  state.has_rom = data && size == ROM_SIZE;
  if (state.has_rom) std::memcpy(state.rom, data, ROM_SIZE);
  return state.has_rom;
}

bool HighScore::map() {
  if (!state.has_rom) {
    release();
    return false;
  }
  return console.memory.plugDevice(*this, 0, console.xm.allows(XmControl::HIGH_SCORE));
}

bool HighScore::mapped() const { return console.memory.cartridgeBus().windowsMapped(*this); }

// Plugged, not answering: the RAM comes back into state.ram.
void HighScore::release() {
  if (mapped()) console.memory.plugDevice(*this, 0, false);
}

MemoryWindows HighScore::windows() {
  MemoryWindows windows;
  windows.add(ROM_ADDRESS, ROM_SIZE, state.rom, false);
  windows.add(RAM_ADDRESS, RAM_SIZE, state.ram, true);
  return windows;
}

uint8_t* HighScore::ram() { return mapped() ? console.memory.base() + RAM_ADDRESS : state.ram; }

const uint8_t* HighScore::ram() const { return mapped() ? console.memory.base() + RAM_ADDRESS : state.ram; }

bool HighScore::ramChanged() const { return std::memcmp(ram(), state.taken, RAM_SIZE) != 0; }

void HighScore::clearRamChanged() { std::memcpy(state.taken, ram(), RAM_SIZE); }

void HighScore::eraseRam() {
  std::memset(ram(), 0, RAM_SIZE);
  clearRamChanged();
}
