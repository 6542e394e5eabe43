#include "Memory.h"

#include <cstring>

#include "Bios.h"
#include "Cartridge.h"
#include "Riot.h"
#include "Tia.h"

namespace Memory {
namespace {

uint8_t memory[ADDRESS_SPACE_SIZE];
uint8_t read_only[ADDRESS_SPACE_SIZE];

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

}  // namespace

void reset() {
  std::memset(memory, 0, sizeof memory);
  std::memset(read_only, 1, sizeof read_only);
  std::memset(read_only, 0, 0x4000);
}

uint8_t read(uint16_t address) {
  // The input registers ask the ports' devices.
  if ((address & 0xFFFC) == SWCHA) return Riot::readPort(address);
  if (uint16_t(address - Tia::INPT0) <= Tia::INPT5 - Tia::INPT0) return Tia::readInput(address);
  // Reading INTIM or the timer flag clears the flag's bit 7.
  if ((address & 0xFFFC) == 0x0284) {
    uint8_t result = (address & 1) ? memory[TIMER_FLAG] : memory[INTIM];
    memory[TIMER_FLAG] &= 0x7F;
    return result;
  }
  return memory[address];
}

void write(uint16_t address, uint8_t value) {
  if (read_only[address]) {
    Cartridge::write(address, value);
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

void mapRom(uint16_t address, uint16_t size, const uint8_t* data) {
  if (!blockFits(address, size) || !data) return;
  uint32_t length = size & ~3u;  // whole 4-byte units only
  std::memcpy(memory + address, data, length);
  std::memset(read_only + address, 1, length);
}

void clearRam(uint16_t address, uint16_t size) {
  if (!blockFits(address, size)) return;
  uint32_t length = size & ~3u;
  std::memset(memory + address, 0, length);
  std::memset(read_only + address, 0, length);
}

uint8_t* base() { return memory; }
const uint8_t* readOnlyFlags() { return read_only; }

}  // namespace Memory
