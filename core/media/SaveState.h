// SaveState: the machine's state in a zipped file tied to the cartridge's digest.
#pragma once
#include <cstdint>
#include <string>

namespace SaveState {

constexpr uint32_t STATE_SIZE = 16445;          // registers, bank and 0x0000-0x3FFF
constexpr uint32_t STATE_SIZE_WITH_RAM = 32829; // plus 0x4000-0x7FFF for BankedRam

bool save(const std::string& fileName);
bool load(const std::string& fileName);

}  // namespace SaveState
