// Memory: the console's 64 KB address space as the 6502 sees it, with a
// parallel array of read-only flags. Processor accesses go through read and
// write, which give the chip registers their side effects; every other module
// reads and writes the array directly through base().
#pragma once
#include <cstdint>

namespace Memory {

constexpr uint32_t ADDRESS_SPACE_SIZE = 65536;

// Well-known addresses of the bus.
constexpr uint16_t INPTCTRL = 0x0001;
constexpr uint16_t WSYNC = 0x0024;
constexpr uint16_t MSTAT = 0x0028;
constexpr uint16_t SWCHA = 0x0280;
constexpr uint16_t SWCHB = 0x0282;
constexpr uint16_t INTIM = 0x0284;
constexpr uint16_t TIMER_FLAG = 0x0285;

// All bytes zero; 0x0000-0x3FFF writable, 0x4000-0xFFFF read-only.
void reset();

uint8_t read(uint16_t address);
void write(uint16_t address, uint8_t value);

// Copies size bytes (whole 4-byte units) at address and marks them read-only.
// Refuses a block past 0xFFFF, a null pointer or a size below 4.
void mapRom(uint16_t address, uint16_t size, const uint8_t* data);

// Zeroes size bytes (whole 4-byte units) at address and marks them writable.
void clearRam(uint16_t address, uint16_t size);

uint8_t* base();
const uint8_t* readOnlyFlags();

}  // namespace Memory
