#include "Bios.h"

#include <cstdio>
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

void refuseSize() { Log::error("Failed to read the bios data.", SOURCE); }

// Reads the whole plain file into image; false after filing the report.
bool readPlainFile(const std::string& fileName, std::vector<uint8_t>& image) {
  FILE* file = std::fopen(fileName.c_str(), "rb");
  if (!file) {
    Log::error("Failed to open the bios file " + fileName + " for reading.", SOURCE);
    return false;
  }
  long end = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
  if (end < 0) {
    std::fclose(file);
    Log::error("Failed to find the end of the bios file.", SOURCE);
    return false;
  }
  if (uint64_t(end) > MAX_SIZE) {
    std::fclose(file);
    refuseSize();
    return false;
  }
  if (std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    Log::error("Failed to find the size of the bios file.", SOURCE);
    return false;
  }
  image.assign(size_t(end), 0);
  size_t count = image.empty() ? 0 : std::fread(image.data(), 1, image.size(), file);
  // A short read without a stream error (a file that shrank) keeps its zero tail.
  if (count < image.size() && std::ferror(file)) {
    std::fclose(file);
    refuseSize();
    return false;
  }
  std::fclose(file);
  return true;
}

}  // namespace

bool load(const std::string& fileName) {
  if (fileName.empty()) {
    Log::error("Bios filename is invalid.", SOURCE);
    return false;
  }
  release();
  Log::info("Opening bios file " + fileName + ".");

  std::vector<uint8_t> image;
  uint32_t zipped = Archive::uncompressedSize(fileName);
  if (zipped != 0) {
    if (zipped > MAX_SIZE) {
      refuseSize();
      return false;
    }
    // A damaged entry would otherwise boot a partly zero-filled image.
    image.assign(zipped, 0);
    if (!Archive::decompress(fileName, image.data(), zipped)) {
      Log::error("Failed to read the bios data.", SOURCE);
      return false;
    }
  } else if (!readPlainFile(fileName, image)) {
    return false;
  }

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
