// HighScore: the High Score Cartridge, which sits between the console and a
// game that asks for it. Its 4 KB ROM (the user's own copy, handed over as
// bytes) answers at 0x3000-0x3FFF and its 2 KB of battery RAM at
// 0x1000-0x17FF. The RAM outlives resets and cartridge changes, as the
// battery keeps it; where it lives between sessions is the front end's
// business (SaveDeviceFiles keeps it in a file): the front end fills it,
// reads it when it changed and clears the mark.
#pragma once
#include <cstddef>
#include <cstdint>

class Console;

class HighScore {
 public:
  explicit HighScore(Console& console) : console(console) {}
  HighScore(const HighScore&) = delete;
  HighScore& operator=(const HighScore&) = delete;

  static constexpr uint16_t ROM_ADDRESS = 0x3000;
  static constexpr uint16_t ROM_SIZE = 4096;
  static constexpr uint16_t RAM_ADDRESS = 0x1000;
  static constexpr uint16_t RAM_SIZE = 2048;

  // The cartridge's ROM, copied; the next map fits it. False, with no ROM
  // fitted, for anything but ROM_SIZE bytes (no bytes: the ROM is taken out).
  bool setRom(const uint8_t* data, size_t size);
  bool hasRom() const { return state.has_rom; }

  // Maps the ROM and the RAM when there is a ROM; false (nothing mapped)
  // otherwise, and the game runs as if no High Score Cartridge were fitted.
  bool map();
  bool mapped() const { return state.mapped; }
  // Unmaps, keeping what the game left in the RAM (a reset clears the
  // console's memory, a new cartridge maps its own).
  void release();

  // The battery RAM, RAM_SIZE bytes: the bus's own bytes while mapped (the
  // pointer lasts until the next release: a reset or a new cartridge), else
  // the kept copy.
  uint8_t* ram();
  const uint8_t* ram() const;
  // Whether the RAM differs from what it held when the mark was last cleared.
  // Compares the whole RAM: ask it now and then (once a second), not per access.
  bool ramChanged() const;
  void clearRamChanged();
  // Zeros, the mark cleared: a fresh cartridge's RAM, which games then initialise.
  void eraseRam();

 private:
  struct State {
    bool mapped = false;
    bool has_rom = false;
    uint8_t rom[ROM_SIZE] = {};
    uint8_t ram[RAM_SIZE] = {};    // the RAM while not mapped
    uint8_t taken[RAM_SIZE] = {};  // the RAM when the changed mark was last cleared
  };

  Console& console;
  State state;
};
