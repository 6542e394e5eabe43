#include "Memory.h"

#include <cstring>

#include "Bios.h"
#include "Cartridge.h"
#include "Machine.h"
#include "Pokey.h"
#include "Riot.h"
#include "Tia.h"

namespace Memory {

namespace detail {
uint8_t memory[ADDRESS_SPACE_SIZE];
uint8_t read_hooked[256];
uint8_t plain_write[256];
}  // namespace detail

namespace {

using detail::memory;
using detail::plain_write;
using detail::read_hooked;

uint8_t read_only[ADDRESS_SPACE_SIZE];

// Writes to the chips' registers find them through the read-only flags.
constexpr uint8_t RIOT_PAGE = 0x02;
// Below this page sit the registers of the TIA, Maria and the RIOT.
constexpr uint32_t FIRST_PLAIN_PAGE = 0x03;

// Where the cartridge's POKEYs answer: the chip's number, or -1.
struct PokeyMap {
  int8_t at_4000 = -1;
  int8_t at_0440 = -1;
  int8_t at_0450 = -1;
  int8_t at_0800 = -1;
};
PokeyMap pokeys;
bool mirrored_ram = false;

uint8_t graphics[ADDRESS_SPACE_SIZE];
uint32_t graphics_from = ADDRESS_SPACE_SIZE;

constexpr uint16_t MIRROR_DISTANCE = 0x2000;

bool blockFits(uint16_t address, uint16_t size) {
  return uint32_t(address) + uint32_t(size) <= ADDRESS_SPACE_SIZE && size >= 4;
}

// The two RAM pages that show up a second time 0x2000 further up.
void storeMirrored(uint16_t address, uint8_t value) {
  memory[address] = value;
  if ((address >= 0x2040 && address <= 0x20FF) || (address >= 0x2140 && address <= 0x21FF))
    memory[address - MIRROR_DISTANCE] = value;
  else if ((address >= 0x0040 && address <= 0x00FF) || (address >= 0x0140 && address <= 0x01FF))
    memory[address + MIRROR_DISTANCE] = value;
}

void writeInputControl(uint8_t value) {
  // The register never locks: every hand-over write acts again.
  if (value == 22 && Cartridge::isLoaded())
    Cartridge::store();
  else if (value == 2 && Bios::enabled)
    Bios::store();
}

int pokeyAt(uint16_t address) {
  if ((address & 0xC000) == 0x4000) return pokeys.at_4000;
  if ((address & 0xFFF0) == 0x0440) return pokeys.at_0440;
  if ((address & 0xFFF0) == 0x0450) return pokeys.at_0450;
  if ((address & 0xFFF0) == 0x0800) return pokeys.at_0800;
  return -1;
}

// The chip's time since its last sound step, which the frame loop takes at
// the end of each line: the processor cycles of the line so far.
uint32_t pokeyClocksAhead() { return Machine::state.cycle_counter / Machine::CLOCKS_PER_CYCLE; }

// Pages in [first, last] whose plain_write flag may have changed: a page is
// plain when none of its bytes is read-only and no register, mirror or
// wiring sits in it.
void refreshPlainWrites(uint32_t first, uint32_t last) {
  for (uint32_t page = first; page <= last; ++page) {
    // Pages 0x00-0x01 and 0x20-0x21 hold the RAM that shows up twice.
    const bool special = page < FIRST_PLAIN_PAGE || page == 0x20 || page == 0x21;
    const uint8_t* flags = read_only + (page << 8);
    plain_write[page] = !special && std::memchr(flags, 1, 256) == nullptr;
  }
}

void refreshPlainWritesIn(uint16_t address, uint32_t size) {
  refreshPlainWrites(uint32_t(address) >> 8, (uint32_t(address) + size - 1) >> 8);
}

}  // namespace

namespace detail {

uint8_t hookedRead(uint16_t address) {
  if (uint16_t(address - Tia::INPT0) <= Tia::INPT5 - Tia::INPT0) return Tia::readInput(address);
  // The input registers ask the ports' devices.
  if ((address & 0xFFFC) == SWCHA) return Riot::readPort(address);
  // Reading INTIM or the timer flag clears the flag's bit 7.
  if ((address & 0xFFFC) == INTIM) return Riot::readTimer(address);
  const int chip = pokeyAt(address);
  if (chip >= 0) return Pokey::read(chip, uint8_t(address & 0x0F), pokeyClocksAhead());
  return memory[address];
}

}  // namespace detail

namespace {

// True when the write was taken by a cartridge chip or RAM wiring.
bool hookedWrite(uint16_t address, uint8_t value) {
  const int chip = pokeyAt(address);
  if (chip >= 0) {
    Pokey::write(chip, uint8_t(address & 0x0F), value);
    return true;
  }
  if (mirrored_ram && (address & 0xC000) == 0x4000) {
    memory[address] = value;
    memory[address ^ 0x0100] = value;
    return true;
  }
  return false;
}

// Reads of the registers go through hookedRead, writes through hookedWrite.
void hookRegisters(uint16_t first, uint16_t count) {
  for (uint32_t page = first >> 8; page <= uint32_t(first + count - 1) >> 8; ++page) read_hooked[page] = 1;
  std::memset(read_only + first, 1, count);
  refreshPlainWritesIn(first, count);
}

}  // namespace

void reset() {
  std::memset(memory, 0, sizeof memory);
  std::memset(read_only, 1, sizeof read_only);
  std::memset(read_only, 0, 0x4000);
  std::memset(read_hooked, 0, sizeof read_hooked);
  read_hooked[RIOT_PAGE] = 1;
  refreshPlainWrites(0, 255);
  pokeys = PokeyMap{};
  mirrored_ram = false;
  graphics_from = ADDRESS_SPACE_SIZE;
}

bool readHasEffects(uint16_t address) {
  return uint16_t(address - Tia::INPT0) <= Tia::INPT5 - Tia::INPT0 || read_hooked[address >> 8];
}

namespace detail {

void wiredWrite(uint16_t address, uint8_t value) {
  if (read_only[address]) {
    if (!hookedWrite(address, value)) Cartridge::write(address, value);
    return;
  }
  if (address < 0x0300) {
    switch (address) {
      case INPTCTRL:
        Tia::writeVblank(value);  // the TIA sees every write to 0x01, locked or not
        writeInputControl(value);
        return;
      case 0x0008: case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D:
        return;  // input ports: read-only
      case 0x0015: case 0x0016: case 0x0017: case 0x0018: case 0x0019: case 0x001A:
        Tia::writeRegister(address, value);
        return;
      case WSYNC:
        if (!(Cartridge::info.flags & CART_FLAG_NO_WSYNC_WRITE)) memory[WSYNC] = 1;
        return;
      case SWCHA: case 0x0281: case SWCHB: case 0x0283:
        Riot::writePort(address, value);
        return;
      case 0x0294: case 0x0295: case 0x0296: case 0x0297:
        Riot::writeTimer(address, value);
        return;
      case 0x029C: case 0x029D: case 0x029E: case 0x029F:
        Riot::writeTimer(address - 8, value);
        return;
      default: break;
    }
  }
  storeMirrored(address, value);
}

}  // namespace detail

void mapRom(uint16_t address, uint16_t size, const uint8_t* data) {
  if (!blockFits(address, size) || !data) return;
  uint32_t length = size & ~3u;  // whole 4-byte units only
  std::memcpy(memory + address, data, length);
  std::memset(read_only + address, 1, length);
  refreshPlainWritesIn(address, length);
}

void clearRam(uint16_t address, uint16_t size) {
  if (!blockFits(address, size)) return;
  uint32_t length = size & ~3u;
  std::memset(memory + address, 0, length);
  std::memset(read_only + address, 0, length);
  refreshPlainWritesIn(address, length);
}

void mapPokeys(uint8_t locations) {
  pokeys = PokeyMap{};
  int8_t next = 0;
  // The first chip is wherever a lone POKEY sits; 0x0440 is second only beside 0x0450.
  if (locations & CART_POKEY_AT_4000) pokeys.at_4000 = next++;
  if (locations & CART_POKEY_AT_0450) pokeys.at_0450 = next++;
  if (locations & CART_POKEY_AT_0800) pokeys.at_0800 = next++;
  if ((locations & CART_POKEY_AT_0440) && next < 2) pokeys.at_0440 = next++;
  if (pokeys.at_4000 >= 0) hookRegisters(0x4000, 0x4000);
  if (pokeys.at_0440 >= 0) hookRegisters(0x0440, 16);
  if (pokeys.at_0450 >= 0) hookRegisters(0x0450, 16);
  if (pokeys.at_0800 >= 0) hookRegisters(0x0800, 16);
}

void mirrorRamAt4000() {
  mirrored_ram = true;
  std::memset(read_only + 0x4000, 1, 0x4000);  // every write goes through hookedWrite
  refreshPlainWritesIn(0x4000, 0x4000);
}

void mapGraphics(uint16_t address, uint16_t size, const uint8_t* data) {
  if (!blockFits(address, size) || !data) return;
  std::memcpy(graphics + address, data, size & ~3u);
  if (address < graphics_from) graphics_from = address;
}

GraphicsBus graphicsBus() { return GraphicsBus{memory, graphics, graphics_from}; }

uint8_t* base() { return memory; }
const uint8_t* readOnlyFlags() { return read_only; }

}  // namespace Memory
