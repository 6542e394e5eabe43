#include "HighScore.h"

#include <cstring>

#include "Console.h"

bool HighScore::setRom(const uint8_t* data, size_t size) {
  state.has_rom = data && size == ROM_SIZE;
  if (state.has_rom) std::memcpy(state.rom, data, ROM_SIZE);
  return state.has_rom;
}

bool HighScore::map() {
  release();
  if (!state.has_rom) return false;
  console.memory.mapRom(ROM_ADDRESS, ROM_SIZE, state.rom);
  std::memcpy(console.memory.base() + RAM_ADDRESS, state.ram, RAM_SIZE);
  state.mapped = true;
  return true;
}

void HighScore::release() {
  if (state.mapped) std::memcpy(state.ram, console.memory.base() + RAM_ADDRESS, RAM_SIZE);
  state.mapped = false;
}

uint8_t* HighScore::ram() { return state.mapped ? console.memory.base() + RAM_ADDRESS : state.ram; }

const uint8_t* HighScore::ram() const {
  return state.mapped ? console.memory.base() + RAM_ADDRESS : state.ram;
}

bool HighScore::ramChanged() const { return std::memcmp(ram(), state.taken, RAM_SIZE) != 0; }

void HighScore::clearRamChanged() { std::memcpy(state.taken, ram(), RAM_SIZE); }

void HighScore::eraseRam() {
  std::memset(ram(), 0, RAM_SIZE);
  clearRamChanged();
}
