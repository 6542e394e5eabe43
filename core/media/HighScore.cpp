#include "HighScore.h"

#include <cstring>
#include <vector>

#include "Console.h"
#include "FileIo.h"

namespace {

const char SOURCE[] = "HighScore";
constexpr int FRAMES_BETWEEN_WRITES = 60;

}  // namespace

void HighScore::readRam() {
  std::memset(state.ram, 0, sizeof state.ram);
  std::vector<uint8_t> bytes;
  if (FileIo::readWholeFile(ram_file, RAM_SIZE, bytes) == FileIo::ReadResult::Ok)
    std::memcpy(state.ram, bytes.data(), bytes.size());
  state.ram_read = true;
}

void HighScore::setFiles(const std::string& rom, const std::string& ram) {
  rom_file = rom;
  ram_file = ram;
  state.ram_read = false;
}

bool HighScore::map() {
  state.mapped = false;
  std::vector<uint8_t> rom;
  if (FileIo::readWholeFile(rom_file, ROM_SIZE, rom) != FileIo::ReadResult::Ok || rom.size() != ROM_SIZE)
    return false;
  if (!state.ram_read) readRam();
  console.memory.mapRom(ROM_ADDRESS, ROM_SIZE, rom.data());
  std::memcpy(console.memory.base() + RAM_ADDRESS, state.ram, RAM_SIZE);
  state.mapped = true;
  state.frames_since_write = 0;
  return true;
}

bool HighScore::mapped() const { return state.mapped; }

void HighScore::frame() {
  if (!state.mapped || ++state.frames_since_write < FRAMES_BETWEEN_WRITES) return;
  state.frames_since_write = 0;
  flush();
}

bool HighScore::flush() {
  if (!state.mapped) return true;
  const uint8_t* ram = console.memory.base() + RAM_ADDRESS;
  if (std::memcmp(ram, state.ram, RAM_SIZE) == 0) return true;
  if (!FileIo::replaceFile(ram_file, ram, RAM_SIZE)) {
    console.log.error("Failed to write the high score file " + ram_file + ".", SOURCE);
    return false;
  }
  std::memcpy(state.ram, ram, RAM_SIZE);
  return true;
}

void HighScore::release() { state = State{}; }
