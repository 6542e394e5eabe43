// HighScore: the High Score Cartridge, which sits between the console and a
// game that asks for it. Its 4 KB ROM (the user's own copy, "hiscore.rom" in
// the player's folder) answers at 0x3000-0x3FFF and its 2 KB of battery
// RAM at 0x1000-0x17FF; the RAM lives in "hiscore.nvr", replaced whole, at
// most once a second while it changes and when the machine resets or closes.
#pragma once
#include <cstdint>
#include <string>

class Console;

class HighScore {
 public:
  explicit HighScore(Console& console) : console(console) {}
  HighScore(const HighScore&) = delete;
  HighScore& operator=(const HighScore&) = delete;

  static constexpr const char* ROM_FILE = "hiscore.rom";
  static constexpr const char* RAM_FILE = "hiscore.nvr";
  static constexpr uint16_t ROM_ADDRESS = 0x3000;
  static constexpr uint16_t ROM_SIZE = 4096;
  static constexpr uint16_t RAM_ADDRESS = 0x1000;
  static constexpr uint16_t RAM_SIZE = 2048;

  // The ROM and RAM files (by default ROM_FILE and RAM_FILE in the working
  // directory); the RAM read from the old file is forgotten.
  void setFiles(const std::string& rom, const std::string& ram);

  // Maps the ROM and the RAM when the ROM file is there; false (nothing mapped)
  // otherwise, and the game runs as if no High Score Cartridge were fitted.
  bool map();
  bool mapped() const;
  // Called once a frame: writes the RAM file once a second when the RAM changed.
  void frame();
  // Writes the RAM file now when the RAM changed since it was last written;
  // false when the file could not be written.
  bool flush();
  // Forgets the mapping and the RAM read from the file (a new cartridge reads it again).
  void release();

 private:
  // The battery RAM from its file; a missing or short file leaves zeros, as a
  // fresh cartridge's RAM that games then initialise.
  void readRam();

  struct State {
    bool mapped = false;
    bool ram_read = false;       // ram holds the file's content (or zeros for no file)
    uint8_t ram[RAM_SIZE] = {};  // what the file holds, or is about to
    int frames_since_write = 0;
  };

  Console& console;
  State state;
  std::string rom_file = ROM_FILE;
  std::string ram_file = RAM_FILE;
};
