// HighScore: the High Score Cartridge, which sits between the console and a
// game that asks for it. Its 4 KB ROM (the user's own copy, "hiscore.rom" in
// the player's folder) answers at 0x3000-0x3FFF and its 2 KB of battery
// RAM at 0x1000-0x17FF; the RAM lives in "hiscore.nvr", replaced whole, at
// most once a second while it changes and when the machine resets or closes.
#pragma once
#include <cstdint>
#include <string>

namespace HighScore {

constexpr const char* ROM_FILE = "hiscore.rom";
constexpr const char* RAM_FILE = "hiscore.nvr";
constexpr uint16_t ROM_ADDRESS = 0x3000;
constexpr uint16_t ROM_SIZE = 4096;
constexpr uint16_t RAM_ADDRESS = 0x1000;
constexpr uint16_t RAM_SIZE = 2048;

// The ROM and RAM files (by default ROM_FILE and RAM_FILE in the working
// directory); the RAM read from the old file is forgotten.
void setFiles(const std::string& rom, const std::string& ram);

// Maps the ROM and the RAM when the ROM file is there; false (nothing mapped)
// otherwise, and the game runs as if no High Score Cartridge were fitted.
bool map();
bool mapped();
// Called once a frame: writes the RAM file once a second when the RAM changed.
void frame();
// Writes the RAM file now when the RAM changed since it was last written;
// false when the file could not be written.
bool flush();
// Forgets the mapping and the RAM read from the file (a new cartridge reads it again).
void release();

}  // namespace HighScore
