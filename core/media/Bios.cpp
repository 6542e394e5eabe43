#include "Bios.h"

#include <vector>

#include "Archive.h"
#include "Log.h"
#include "Memory.h"

namespace Bios {

bool enabled = false;

namespace {

const char* const SOURCE = "Bios";

// The boot ROM ends at 0xFFFF and its size is held in 16 bits, so a file of
// 64 KB or more cannot be a boot ROM; refusing it also keeps a damaged size
// from deciding an allocation.
constexpr uint32_t MAX_SIZE = Memory::ADDRESS_SPACE_SIZE - 1;

struct BiosState {
  std::string file_name;  // the last image loaded successfully
  std::vector<uint8_t> image;
  bool loaded = false;  // an image buffer is held (it may hold 0 bytes)
};
BiosState state;

const Archive::FailureReports READ_REPORTS = {SOURCE, "Failed to open the bios file ",
                                              "Failed to read the bios data.",
                                              "Failed to read the bios data."};

}  // namespace

bool load(const std::string& fileName) {
  if (fileName.empty()) {
    Log::error("Bios filename is invalid.", SOURCE);
    return false;
  }
  release();
  Log::info("Opening bios file " + fileName + ".");

  std::vector<uint8_t> image;
  if (!Archive::loadFileOrEntry(fileName, MAX_SIZE, image, READ_REPORTS)) return false;

  state.image.swap(image);
  state.loaded = true;
  state.file_name = fileName;
  return true;
}

bool isLoaded() { return state.loaded; }

void store() {
  if (!state.loaded || !enabled) return;
  uint16_t length = size();
  // The image ends at 0xFFFF: 4 KB at 0xF000, 16 KB at 0xC000.
  Memory::mapRom(uint16_t(Memory::ADDRESS_SPACE_SIZE - length), length, state.image.data());
}

void release() {
  std::vector<uint8_t>().swap(state.image);
  state.loaded = false;
}

const std::string& fileName() { return state.file_name; }
uint16_t size() { return uint16_t(state.image.size()); }

}  // namespace Bios
