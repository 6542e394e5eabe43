// HighScore: the High Score Cartridge, which sits between the console and a
// game that asks for it. Its 4 KB ROM (the user's own copy, handed over as
// bytes) answers at 0x3000-0x3FFF and its 2 KB of battery RAM at
// 0x1000-0x17FF. The RAM outlives resets and cartridge changes, as the
// battery keeps it; where it lives between sessions is the front end's
// business (SaveDeviceFiles keeps it in a file): the front end fills it,
// reads it when it changed and clears the mark.
//
// On the cartridge bus it is a device of two memory windows and no
// registers: while it answers, the console's memory array holds its ROM and
// RAM (plain memory, for the processor and Maria's DMA alike); the XM's
// control register can switch it off the bus and on again.
#pragma once
#include <cstddef>
#include <cstdint>

#include "CartridgeBus.h"

class Console;

class HighScore final : public CartridgeDevice {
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

  // Plugs the cartridge into the bus when there is a ROM, its ROM and RAM
  // mapped while it answers (always, unless the XM's control register has it
  // switched off); false (nothing plugged) without a ROM, and the game runs
  // as if no High Score Cartridge were fitted.
  bool map();
  // Whether the ROM and RAM are in the console's memory now.
  bool mapped() const;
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

  // ---- The bus side: windows only.
  MemoryWindows windows() override;
  BusRanges ranges() const override { return {}; }
  uint8_t read(uint16_t) override { return 0; }
  uint8_t peek(uint16_t) const override { return 0; }
  void write(uint16_t, uint8_t) override {}
  void endLine(uint32_t, uint32_t) override {}
  uint8_t irqLines() const override { return 0; }
  void reset() override {}
  // Nothing: the battery RAM is not rolled back by a state (SaveState.cpp).
  void describe(StateIo&) override {}

 private:
  struct State {
    bool has_rom = false;
    uint8_t rom[ROM_SIZE] = {};
    uint8_t ram[RAM_SIZE] = {};    // the RAM while not mapped
    uint8_t taken[RAM_SIZE] = {};  // the RAM when the changed mark was last cleared
  };

  Console& console;
  State state;
};
