#include "FuzzSupport.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "Console.h"
#include "Log.h"

namespace fuzz {
namespace {

struct SupportState {
  std::string folder;
  int errors = 0;
  std::string last_error;
};
SupportState state;

void removeFolder() {
  std::error_code ignored;
  if (!state.folder.empty()) std::filesystem::remove_all(state.folder, ignored);
}

void countingSink(Log::Level level, const std::string&, const std::string& message) {
  if (level != Log::Level::Error) return;
  ++state.errors;
  state.last_error = message;
}

}  // namespace

Console& console() {
  // Large: on the heap.
  static const std::unique_ptr<Console> held = std::make_unique<Console>();
  return *held;
}

const std::string& folder() {
  if (state.folder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp overwrites the six X's in place, so the pattern must be a writable string.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvaxeon-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("korvaxeon fuzz: mkdtemp");
      std::abort();
    }
    state.folder = pattern;
    std::atexit(removeFolder);
  }
  return state.folder;
}

std::vector<std::string> folderNames() {
  std::vector<std::string> names;
  DIR* listing = opendir(folder().c_str());
  while (dirent* entry = listing ? readdir(listing) : nullptr) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  if (listing) closedir(listing);
  return names;
}

std::string writeInput(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = folder() + "/" + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  // An empty input skips fwrite, so data may be null and an empty file still results; fclose is
  // checked because buffered bytes may fail only there.
  if (!file || (size && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
  return path;
}

void countReports() { console().log.setSink(countingSink); }
int errorReports() { return state.errors; }
const std::string& lastError() { return state.last_error; }
void clearReports() {
  state.errors = 0;
  state.last_error.clear();
}

void expect(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "korvaxeon fuzz: broken promise: %s\n", what);
  std::abort();
}

Bytes a78(const Bytes& rom, uint8_t typeHigh, uint8_t typeLow) {
  Bytes image(128, 0);
  const char magic[] = "ATARI7800";
  std::copy(magic, magic + 9, image.begin() + 1);
  const char title[] = "Fuzz";
  std::copy(title, title + 4, image.begin() + 17);
  const uint32_t size = uint32_t(rom.size());
  // Big-endian: 131072 bytes (0x00020000) are stored as 0, 2, 0, 0.
  image[49] = uint8_t(size >> 24);
  image[50] = uint8_t(size >> 16);
  image[51] = uint8_t(size >> 8);
  image[52] = uint8_t(size);
  image[53] = typeHigh;
  image[54] = typeLow;
  image[55] = image[56] = 1;  // joysticks
  image.insert(image.end(), rom.begin(), rom.end());
  return image;
}

Bytes bankedRamCartridge() {
  Bytes rom(131072, 0xEA);
  for (size_t i = 0; i < rom.size(); i += 0x2000) rom[i] = uint8_t(i >> 13);  // pieces tell apart
  rom[rom.size() - 4] = 0x00;                                                 // reset vector 0xC000
  rom[rom.size() - 3] = 0xC0;
  return a78(rom, 0, 4);
}

Bytes everyChipCartridge() {
  Bytes rom(131072, 0xEA);
  const Bytes program = {
      0x78,                          // SEI
      0xA9, 0x03, 0x8D, 0x5F, 0x04,  // SKCTL of the first POKEY: out of initialisation
      0x8D, 0x4F, 0x04,              // and of the second
      0xA9, 0x21, 0x8D, 0x50, 0x04,  // AUDF1
      0xA9, 0xA8, 0x8D, 0x51, 0x04,  // AUDC1: pure tone, volume 8
      0xA9, 0x05, 0x8D, 0x42, 0x04,  // the second chip's AUDF2
      0xA9, 0x86, 0x8D, 0x43, 0x04,  // its AUDC2: noise, volume 6
      0xA9, 0x01, 0x8D, 0x5E, 0x04,  // IRQEN: timer 1
      0xA9, 0x04, 0x85, 0x15,        // AUDC0
      0xA9, 0x0F, 0x85, 0x17,        // AUDF0
      0xA9, 0x0A, 0x85, 0x19,        // AUDV0
      0x4C, 0x2C, 0xC0,              // JMP to itself
  };
  std::copy(program.begin(), program.end(), rom.end() - 0x4000);
  rom[rom.size() - 4] = 0x00;  // reset vector 0xC000
  rom[rom.size() - 3] = 0xC0;
  Bytes image = a78(rom, 0, 0);
  image[0] = 4;   // version 4: the mapper, option, audio and interrupt bytes
  image[58] = 3;  // High Score Cartridge and SaveKey
  image[64] = 1;  // SuperGame
  image[65] = 6;  // two RAM banks at 0x4000
  image[67] = 3;  // POKEYs at 0x0440 and 0x0450
  image[69] = 3;  // both POKEYs' interrupts
  return image;
}

Bytes highScoreRom() { return Bytes(4096, 0x60); }

Bytes largeHeaderlessImage() {
  Bytes rom(9 * 16384, 0);
  // Numbers the 8 KB pieces 1 to 18, so no byte is zero.
  for (size_t i = 0; i < rom.size(); ++i) rom[i] = uint8_t(1 + i / 0x2000);
  return rom;
}

}  // namespace fuzz
