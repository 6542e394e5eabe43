// GameFile: a cartridge file the player asks for, read and judged before it
// replaces the running game, with the reason in words when it cannot: a
// missing or unreadable file, a zip without a cartridge, bytes that are no
// cartridge image at all, or a header the cartridge code refuses.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Reads the file (plain, or the cartridge entry of a zip archive) into bytes;
// false, with the reason in why, when it cannot be read.
bool game_file_read(const std::string& path, std::vector<uint8_t>& bytes, std::string& why);

// Why the bytes read from path are no cartridge image, or empty when they may
// be one, by the rule every load of the core applies (Cartridge::imageProblem):
// a file named .a78 carries the A78 header, and an image without a header must
// start the processor inside the cartridge.
std::string game_file_problem(const std::string& path, const std::vector<uint8_t>& bytes);
