#include "Memory.h"

#include <cstring>

#include "Console.h"
#include "StateIo.h"

namespace {

// Writes to the chips' registers find them through the read-only flags.
constexpr uint8_t RIOT_PAGE = 0x02;
// Below this page sit the registers of the TIA, Maria and the RIOT.
constexpr uint32_t FIRST_PLAIN_PAGE = 0x03;

bool blockFits(uint16_t address, uint16_t size) {
  return uint32_t(address) + uint32_t(size) <= Memory::ADDRESS_SPACE_SIZE && size >= 4;
}

}  // namespace

// The two RAM pages that show up a second time 0x2000 further up.
void Memory::storeMirrored(uint16_t address, uint8_t value) {
  memory[address] = value;
  if ((address >= 0x2040 && address <= 0x20FF) || (address >= 0x2140 && address <= 0x21FF))
    memory[address - MIRROR_DISTANCE] = value;
  else if ((address >= 0x0040 && address <= 0x00FF) || (address >= 0x0140 && address <= 0x01FF))
    memory[address + MIRROR_DISTANCE] = value;
}

void Memory::writeInputControl(uint8_t value) {
  // The register never locks: every hand-over write acts again.
  if (value == 22 && console.cartridge.isLoaded()) {
    console.cartridge.store();
    console.state.bios_mapped = false;
  } else if (value == 2 && console.bios.enabled) {
    console.bios.store();
    console.state.bios_mapped = console.bios.isLoaded();
  }
}

// Pages in [first, last] whose plain_write kind may have changed: a page is
// plain when none of its bytes is read-only and no register, mirror or
// wiring sits in it; a page of the RAM seen twice is mirrored while none of
// its bytes from 0x40 on is read-only (below them storeMirrored and the
// registers' handlers take every write).
void Memory::refreshPlainWrites(uint32_t first, uint32_t last) {
  for (uint32_t page = first; page <= last; ++page) {
    const uint8_t* flags = read_only + (page << 8);
    if (page == 0x00 || page == 0x01 || page == 0x20 || page == 0x21)
      plain_write[page] = std::memchr(flags + 0x40, 1, 0xC0) == nullptr ? MIRRORED_PAGE : WIRED_PAGE;
    else if (page < FIRST_PLAIN_PAGE)
      plain_write[page] = WIRED_PAGE;
    else
      plain_write[page] = std::memchr(flags, 1, 256) == nullptr ? PLAIN_PAGE : WIRED_PAGE;
  }
  if (first != 0) return;
  // Page zero's own tables follow its read hooks and its write kind.
  for (uint32_t address = 0; address < 256; ++address) {
    const bool input = address >= FIRST_INPUT && address <= LAST_INPUT;
    zero_page_read_plain[address] = !input && !read_hooked[0];
    zero_page_store_plain[address] = plain_write[0] == MIRRORED_PAGE && (address & 0xC0);
  }
}

void Memory::refreshPlainWritesIn(uint16_t address, uint32_t size) {
  refreshPlainWrites(uint32_t(address) >> 8, (uint32_t(address) + size - 1) >> 8);
}

uint8_t Memory::hookedRead(uint16_t address) {
  if (uint16_t(address - Tia::INPT0) <= Tia::INPT5 - Tia::INPT0) return console.tia.readInput(address);
  // The input registers ask the ports' devices.
  if ((address & 0xFFFC) == SWCHA) return console.riot.readPort(address);
  // Reading INTIM or the timer flag clears the flag's bit 7.
  if ((address & 0xFFFC) == INTIM) return console.riot.readTimer(address);
  if (CartridgeDevice* device = devices.deviceAt(address)) return device->read(address);
  return memory[address];
}

// True when the write was taken by a cartridge device or RAM wiring.
bool Memory::hookedWrite(uint16_t address, uint8_t value) {
  if (CartridgeDevice* device = devices.deviceAt(address)) {
    device->write(address, value);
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
void Memory::hookRegisters(uint16_t first, uint16_t count) {
  for (uint32_t page = first >> 8; page <= uint32_t(first + count - 1) >> 8; ++page)
    read_hooked[page] = read_checked[page] = 1;
  std::memset(read_only + first, 1, count);
  refreshPlainWritesIn(first, count);
}

// ---- Writes to the chips' registers below 0x0300, one handler per register.

void Memory::writeInputControlRegister(uint16_t, uint8_t value) {
  console.tia.writeVblank(value);  // the TIA sees every write to 0x01, locked or not
  writeInputControl(value);
}
void Memory::ignoreWrite(uint16_t, uint8_t) {}
void Memory::writeTiaSound(uint16_t address, uint8_t value) { console.tia.writeRegister(address, value); }
void Memory::writeWsync(uint16_t, uint8_t) {
  if (!(console.cartridge.info.flags & CART_FLAG_NO_WSYNC_WRITE)) memory[WSYNC] = 1;
}
void Memory::writeRiotPort(uint16_t address, uint8_t value) { console.riot.writePort(address, value); }
void Memory::writeRiotTimer(uint16_t address, uint8_t value) { console.riot.writeTimer(address, value); }
// The timer's registers a second time with bit 3 set (interrupt enabled), which the console leaves unwired.
void Memory::writeRiotTimerAlias(uint16_t address, uint8_t value) {
  console.riot.writeTimer(uint16_t(address - (TIM1T_INTERRUPT - TIM1T)), value);
}

namespace {

enum WriteHandler : uint8_t {
  WRITE_MEMORY,
  WRITE_INPUT_CONTROL,
  WRITE_IGNORED,
  WRITE_TIA_SOUND,
  WRITE_WSYNC,
  WRITE_RIOT_PORT,
  WRITE_RIOT_TIMER,
  WRITE_RIOT_TIMER_ALIAS,
};

// The registers' address ranges, first to last, and who takes their writes.
struct RegisterRange {
  uint16_t first;
  uint16_t last;
  WriteHandler handler;
};
constexpr RegisterRange WRITE_REGISTERS[] = {
    {Memory::INPTCTRL, Memory::INPTCTRL, WRITE_INPUT_CONTROL},
    {Tia::INPT0, Tia::INPT5, WRITE_IGNORED},  // the input ports are read-only
    {Tia::AUDC0, Tia::AUDV1, WRITE_TIA_SOUND},
    {Memory::WSYNC, Memory::WSYNC, WRITE_WSYNC},
    {Memory::SWCHA, Memory::CTLSWB, WRITE_RIOT_PORT},
    {Memory::TIM1T, Memory::T1024T, WRITE_RIOT_TIMER},
    {Memory::TIM1T_INTERRUPT, Memory::T1024T_INTERRUPT, WRITE_RIOT_TIMER_ALIAS},
};
constexpr uint16_t WRITE_HANDLED_END = 0x0300;  // every register above is the cartridge's

struct WriteHandlerTable {
  uint8_t of[WRITE_HANDLED_END] = {};
  constexpr WriteHandlerTable() {
    for (const RegisterRange& range : WRITE_REGISTERS)
      for (uint32_t a = range.first; a <= range.last; ++a) of[a] = range.handler;
  }
  constexpr uint8_t operator[](uint16_t address) const { return of[address]; }
};
constexpr WriteHandlerTable WRITE_HANDLER_OF;

}  // namespace

void Memory::reset() {
  // A device's RAM window outlives the reset (the High Score Cartridge's battery keeps it).
  for (int slot = 0; slot < devices.deviceCount(); ++slot)
    if (devices.windowsMapped(*devices.device(slot))) unmapWindows(*devices.device(slot));
  std::memset(memory, 0, sizeof memory);
  std::memset(read_only, 1, sizeof read_only);
  std::memset(read_only, 0, 0x4000);
  std::memset(ram, 0, sizeof ram);
  std::memset(ram, 1, 0x4000);
  std::memset(read_hooked, 0, sizeof read_hooked);
  read_hooked[RIOT_PAGE] = 1;
  std::memcpy(read_checked, read_hooked, sizeof read_checked);
  read_checked[0] = 1;  // the TIA's inputs
  refreshPlainWrites(0, 255);
  console.riot.showStoredCount();  // the timer outlives the reset; its count shows again from its next step
  devices.clear();
  mirrored_ram = false;
  graphics_from = ADDRESS_SPACE_SIZE;
}

bool Memory::readHasEffects(uint16_t address) {
  return uint16_t(address - Tia::INPT0) <= Tia::INPT5 - Tia::INPT0 || read_hooked[address >> 8];
}

void Memory::wiredWrite(uint16_t address, uint8_t value) {
  // Indexed by WriteHandler.
  static constexpr void (Memory::*WRITE_HANDLERS[])(uint16_t, uint8_t) = {
      &Memory::storeMirrored,  &Memory::writeInputControlRegister,
      &Memory::ignoreWrite,    &Memory::writeTiaSound,
      &Memory::writeWsync,     &Memory::writeRiotPort,
      &Memory::writeRiotTimer, &Memory::writeRiotTimerAlias,
  };
  if (read_only[address]) {
    writeReadOnly(address, value);
    return;
  }
  // Most writes that come here are the program's to the RAM of pages 0 and 1
  // (its variables and its stack): they store, mirrored, without a dispatch.
  if (address < WRITE_HANDLED_END && WRITE_HANDLER_OF[address] != WRITE_MEMORY) {
    (this->*WRITE_HANDLERS[WRITE_HANDLER_OF[address]])(address, value);
    return;
  }
  storeMirrored(address, value);
}

// A write to a read-only byte: a cartridge chip's register, wired RAM, or the
// cartridge's bank switching.
void Memory::writeReadOnly(uint16_t address, uint8_t value) {
  if (!hookedWrite(address, value)) console.cartridge.write(address, value);
}

void Memory::mapRom(uint16_t address, uint16_t size, const uint8_t* data) {
  if (!blockFits(address, size) || !data) return;
  uint32_t length = size & ~3u;  // whole 4-byte units only
  std::memcpy(memory + address, data, length);
  std::memset(read_only + address, 1, length);
  std::memset(ram + address, 0, length);
  refreshPlainWritesIn(address, length);
}

void Memory::clearRam(uint16_t address, uint16_t size) {
  if (!blockFits(address, size)) return;
  uint32_t length = size & ~3u;
  std::memset(memory + address, 0, length);
  std::memset(read_only + address, 0, length);
  std::memset(ram + address, 1, length);
  refreshPlainWritesIn(address, length);
}

bool Memory::plugDevice(CartridgeDevice& device, uint8_t irq_wired, bool answering) {
  const bool mapped = devices.windowsMapped(device);
  if (!devices.plug(device, irq_wired, answering)) return false;
  if (answering != mapped) {
    if (answering)
      mapWindows(device);
    else
      unmapWindows(device);
    devices.setWindowsMapped(device, answering);
  }
  if (!answering) return true;
  const BusRanges ranges = device.ranges();
  for (int i = 0; i < ranges.count; ++i)
    hookRegisters(ranges.range[i].first, uint16_t(ranges.range[i].last - ranges.range[i].first + 1));
  return true;
}

void Memory::leaveUnanswered(const BusRanges& ranges) {
  for (int i = 0; i < ranges.count; ++i) {
    const uint16_t count = uint16_t(ranges.range[i].last - ranges.range[i].first + 1);
    std::memset(memory + ranges.range[i].first, 0, count);
    hookRegisters(ranges.range[i].first, count);
  }
}

void Memory::mapWindows(CartridgeDevice& device) {
  const MemoryWindows windows = device.windows();
  for (int i = 0; i < windows.count; ++i) {
    const MemoryWindow& w = windows.window[i];
    if (!blockFits(w.address, w.size)) continue;
    if (w.writable) {
      clearRam(w.address, w.size);
      std::memcpy(memory + w.address, w.bytes, w.size & ~3u);
    } else {
      mapRom(w.address, w.size, w.bytes);
    }
  }
}

// The RAM's bytes go back to the device; the addresses become what a reset
// leaves them, as on a console where nothing is fitted there.
void Memory::unmapWindows(CartridgeDevice& device) {
  const MemoryWindows windows = device.windows();
  for (int i = 0; i < windows.count; ++i) {
    const MemoryWindow& w = windows.window[i];
    if (!blockFits(w.address, w.size)) continue;
    if (w.writable) std::memcpy(w.bytes, memory + w.address, w.size & ~3u);
    // Above 0x4000 the cartridge's own bytes are there, which its next mapping restores.
    if (w.address < 0x4000) clearRam(w.address, w.size);
  }
}

void Memory::mirrorRamAt4000() {
  mirrored_ram = true;
  std::memset(read_only + 0x4000, 1, 0x4000);  // every write goes through hookedWrite
  refreshPlainWritesIn(0x4000, 0x4000);
}

void Memory::mapGraphics(uint16_t address, uint16_t size, const uint8_t* data) {
  if (!blockFits(address, size) || !data) return;
  std::memcpy(graphics + address, data, size & ~3u);
  if (address < graphics_from) graphics_from = address;
}

Memory::GraphicsBus Memory::graphicsBus() { return GraphicsBus{memory, graphics, graphics_from}; }

uint8_t* Memory::base() { return memory; }
const uint8_t* Memory::readOnlyFlags() { return read_only; }

void Memory::describe(StateIo& io) { io.bytes(memory, 0x4000); }
