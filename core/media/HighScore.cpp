#include "HighScore.h"

#include <cstring>
#include <vector>

#include "FileIo.h"
#include "Log.h"
#include "Memory.h"

namespace HighScore {
namespace {

const char SOURCE[] = "HighScore";
constexpr int FRAMES_BETWEEN_WRITES = 60;

struct HighScoreState {
  bool mapped = false;
  bool ram_read = false;       // ram holds the file's content (or zeros for no file)
  uint8_t ram[RAM_SIZE] = {};  // what the file holds, or is about to
  int frames_since_write = 0;
};
HighScoreState state;

struct HighScoreFiles {
  std::string rom = ROM_FILE;
  std::string ram = RAM_FILE;
};
HighScoreFiles files;

// The battery RAM from its file; a missing or short file leaves zeros, as a
// fresh cartridge's RAM that games then initialise.
void readRam() {
  std::memset(state.ram, 0, sizeof state.ram);
  std::vector<uint8_t> bytes;
  if (FileIo::readWholeFile(files.ram, RAM_SIZE, bytes) == FileIo::ReadResult::Ok)
    std::memcpy(state.ram, bytes.data(), bytes.size());
  state.ram_read = true;
}

}  // namespace

void setFiles(const std::string& rom, const std::string& ram) {
  files.rom = rom;
  files.ram = ram;
  state.ram_read = false;
}

bool map() {
  state.mapped = false;
  std::vector<uint8_t> rom;
  if (FileIo::readWholeFile(files.rom, ROM_SIZE, rom) != FileIo::ReadResult::Ok || rom.size() != ROM_SIZE)
    return false;
  if (!state.ram_read) readRam();
  Memory::mapRom(ROM_ADDRESS, ROM_SIZE, rom.data());
  std::memcpy(Memory::base() + RAM_ADDRESS, state.ram, RAM_SIZE);
  state.mapped = true;
  state.frames_since_write = 0;
  return true;
}

bool mapped() { return state.mapped; }

void frame() {
  if (!state.mapped || ++state.frames_since_write < FRAMES_BETWEEN_WRITES) return;
  state.frames_since_write = 0;
  flush();
}

bool flush() {
  if (!state.mapped) return true;
  const uint8_t* ram = Memory::base() + RAM_ADDRESS;
  if (std::memcmp(ram, state.ram, RAM_SIZE) == 0) return true;
  if (!FileIo::replaceFile(files.ram, ram, RAM_SIZE)) {
    Log::error("Failed to write the high score file " + files.ram + ".", SOURCE);
    return false;
  }
  std::memcpy(state.ram, ram, RAM_SIZE);
  return true;
}

void release() { state = HighScoreState{}; }

}  // namespace HighScore
