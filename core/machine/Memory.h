// Memory: the console's 64 KB address space as the 6502 sees it, with a
// parallel array of read-only flags (a write there does not store) and one
// of where RAM answers. Processor accesses go through read and
// write, which give the chip registers and the cartridge's devices their
// side effects; every other module reads and writes the array directly
// through base().
#pragma once
#include <cstdint>

#include "CartridgeBus.h"

class Console;

class Memory {
 public:
  explicit Memory(Console& console) : console(console) {}
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

  static constexpr uint32_t ADDRESS_SPACE_SIZE = 65536;

  // The bus registers below 0x0300 that Memory gives side effects, beside the
  // TIA's (Tia.h); Maria's other registers are plain memory it reads each line.
  // INPTCTRL: the console's input control, BIOS or cartridge, and TIA's VBLANK.
  static constexpr uint16_t INPTCTRL = 0x0001;
  static constexpr uint16_t WSYNC = 0x0024;  // holds the processor to the end of the line
  static constexpr uint16_t MSTAT = 0x0028;
  static constexpr uint16_t SWCHA =
      0x0280;  // RIOT port A (joysticks), its direction register, port B (switches), its direction
  static constexpr uint16_t CTLSWA = 0x0281;
  static constexpr uint16_t SWCHB = 0x0282;
  static constexpr uint16_t CTLSWB = 0x0283;
  static constexpr uint16_t INTIM = 0x0284;
  static constexpr uint16_t TIMER_FLAG = 0x0285;
  static constexpr uint16_t TIM1T = 0x0294;  // the interval timer's four intervals: 1, 8, 64 and 1024 cycles
  static constexpr uint16_t T1024T = 0x0297;
  static constexpr uint16_t TIM1T_INTERRUPT = 0x029C;  // the same with the timer's interrupt enabled
  static constexpr uint16_t T1024T_INTERRUPT = 0x029F;

  // All bytes zero; 0x0000-0x3FFF writable RAM, 0x4000-0xFFFF read-only
  // ROM; no cartridge device plugged.
  void reset();

  // Ordinary reads and writes cost one table test each: the hooks are reached
  // only for the pages that need them.
  uint8_t read(uint16_t address) {
    if (!readIsPlain(address)) return hookedRead(address);
    return memory[address];
  }
  // Whether a processor read of address does more than give the array's byte.
  bool readHasEffects(uint16_t address);
  // The same tests inline, for the processor's own bus: a read anywhere, a
  // read of page zero (where the TIA's inputs sit among the RAM), and a
  // program byte, which takes one page test because page zero counts as
  // checked as a whole (a program seldom runs there).
  bool readIsPlain(uint16_t address) const {
    return !read_checked[address >> 8] ||
           (uint16_t(address - FIRST_INPUT) > LAST_INPUT - FIRST_INPUT && !read_hooked[address >> 8]);
  }
  bool zeroPageReadIsPlain(uint8_t address) const { return zero_page_read_plain[address]; }
  bool fetchIsPlain(uint16_t address) const { return !read_checked[address >> 8]; }
  void write(uint16_t address, uint8_t value) {
    if (!storeIfPlain(address, value)) wiredWrite(address, value);
  }
  // A processor write that only stores its byte (in the array, and at the
  // second address of the RAM seen twice) is done here; false, with nothing
  // done, when the write needs the bus's wiring.
  bool storeIfPlain(uint16_t address, uint8_t value) {
    const uint8_t kind = plain_write[address >> 8];
    if (kind == PLAIN_PAGE) {
      memory[address] = value;
      return true;
    }
    if (kind == MIRRORED_PAGE && (address & 0xC0)) {
      memory[address] = value;
      memory[address ^ MIRROR_DISTANCE] = value;
      return true;
    }
    return false;
  }
  // storeIfPlain for page zero, where a plain write is one of the RAM seen twice.
  bool storeZeroPageIfPlain(uint8_t address, uint8_t value) {
    if (!zero_page_store_plain[address]) return false;
    memory[address] = value;
    memory[address + MIRROR_DISTANCE] = value;
    return true;
  }
  // The array's byte, for a read one of the tests above found plain.
  uint8_t plainByte(uint16_t address) const { return memory[address]; }

  // Copies size bytes (whole 4-byte units) at address and marks them read-only
  // ROM. Refuses a block past 0xFFFF, a null pointer or a size below 4.
  void mapRom(uint16_t address, uint16_t size, const uint8_t* data);

  // Zeroes size bytes (whole 4-byte units) at address and marks them writable RAM.
  void clearRam(uint16_t address, uint16_t size);

  uint8_t* base();
  const uint8_t* readOnlyFlags();
  // A cheat's write: the byte goes into the array, ROM or RAM alike, and into
  // the RAM's second address for the two pages seen twice, with none of a
  // register's or a bank switch's side effects.
  void poke(uint16_t address, uint8_t value) { storeMirrored(address, value); }
  // Save states: 0x0000-0x3FFF as the array holds it (the MEM block): the
  // console's RAM, the chips' register bytes and the RIOT's mirrored ports.
  void describe(StateIo& io);
  // Per address, 1 where RAM answers (the console's, or the cartridge's of
  // any wiring) and 0 where ROM does: what Maria's fetches cost. Kept by
  // byte, as the read-only flags are, so that Maria's test is one load.
  const uint8_t* ramFlags() const { return ram; }

  // ---- What a cartridge adds to the bus; reset removes it all.

  // Plugs a cartridge device into the bus (see CartridgeBus::plug). While it
  // answers, the processor's reads and writes of its ranges reach it and
  // store nothing in the array; Maria still reads the array's bytes there.
  // Its memory windows are mapped into the array while it answers and taken
  // out (RAM copied back to the device) when it stops or the memory resets.
  bool plugDevice(CartridgeDevice& device, uint8_t irq_wired, bool answering);
  // Addresses where a switched-off part sits: nothing answers there, so a
  // write stores nothing and a read gives 0 (a driver waiting on a chip's busy
  // bit goes on), until a device that answers is plugged over them.
  void leaveUnanswered(const BusRanges& ranges);
  CartridgeBus& cartridgeBus() { return devices; }
  const CartridgeBus& cartridgeBus() const { return devices; }
  // RAM at 0x4000-0x7FFF whose address line 8 is not wired: each write lands in
  // both cells that differ only in that line.
  void mirrorRamAt4000();

  // Bank sets: Maria reads the cartridge's second image while the processor
  // runs from the first. mapGraphics puts bytes of Maria's image at address
  // (whole 4-byte units); every Maria fetch at or above the lowest address so
  // mapped reads that image, every fetch below it the processor's memory.
  void mapGraphics(uint16_t address, uint16_t size, const uint8_t* data);

  // The memory as Maria's fetches see it.
  struct GraphicsBus {
    const uint8_t* memory;
    const uint8_t* graphics;
    uint32_t graphics_from;  // 0x10000 when the cartridge has no bank sets
    uint8_t operator[](uint16_t address) const {
      return address >= graphics_from ? graphics[address] : memory[address];
    }
  };
  GraphicsBus graphicsBus();

 private:
  static constexpr uint16_t FIRST_INPUT = 0x0008;  // INPT0-INPT5 sit among the zero page's RAM
  static constexpr uint16_t LAST_INPUT = 0x000D;
  // What a page's writes need, in plain_write: the bus's write (registers,
  // ROM, wiring), a store, or a store at both addresses of the RAM seen twice
  // (0x0040-0x00FF and 0x0140-0x01FF, again 0x2000 higher), whose lowest 64
  // bytes of each page (the chips' registers in page zero) take the bus's write.
  static constexpr uint8_t WIRED_PAGE = 0;
  static constexpr uint8_t PLAIN_PAGE = 1;
  static constexpr uint8_t MIRRORED_PAGE = 2;
  static constexpr uint16_t MIRROR_DISTANCE = 0x2000;

  // Kept out of line: the processor's handlers inline read and write, and
  // only their common plain case should cost them nothing beyond the test.
  [[gnu::noinline]] uint8_t hookedRead(uint16_t address);
  [[gnu::noinline]] void wiredWrite(uint16_t address, uint8_t value);
  [[gnu::noinline]] void writeReadOnly(uint16_t address, uint8_t value);
  bool hookedWrite(uint16_t address, uint8_t value);
  void mapWindows(CartridgeDevice& device);
  void unmapWindows(CartridgeDevice& device);
  void hookRegisters(uint16_t first, uint16_t count);
  void refreshPlainWrites(uint32_t first, uint32_t last);
  void refreshPlainWritesIn(uint16_t address, uint32_t size);
  void writeInputControl(uint8_t value);

  // The write handlers of the registers below 0x0300.
  void storeMirrored(uint16_t address, uint8_t value);
  void writeInputControlRegister(uint16_t address, uint8_t value);
  void ignoreWrite(uint16_t address, uint8_t value);
  void writeTiaSound(uint16_t address, uint8_t value);
  void writeWsync(uint16_t address, uint8_t value);
  void writeRiotPort(uint16_t address, uint8_t value);
  void writeRiotTimer(uint16_t address, uint8_t value);
  void writeRiotTimerAlias(uint16_t address, uint8_t value);

  Console& console;
  // The bus's tables, for the inline processor accesses.
  uint8_t memory[ADDRESS_SPACE_SIZE] = {};
  // Pages whose reads are not plain memory: the RIOT's page always, and the
  // pages of the cartridge's chips.
  uint8_t read_hooked[256] = {};
  // The pages read_hooked marks, and page zero for its inputs: one test
  // clears a read of any other page.
  uint8_t read_checked[256] = {};
  // Per page, WIRED_PAGE, PLAIN_PAGE (writable RAM with no registers, no
  // mirror and no cartridge wiring in it) or MIRRORED_PAGE.
  uint8_t plain_write[256] = {};
  // Page zero's bytes one by one, for its many accesses: 1 where a read only
  // gives the array's byte, and where a write only stores at both addresses.
  uint8_t zero_page_read_plain[256] = {};
  uint8_t zero_page_store_plain[256] = {};
  uint8_t read_only[ADDRESS_SPACE_SIZE] = {};
  uint8_t ram[ADDRESS_SPACE_SIZE] = {};
  CartridgeBus devices;
  bool mirrored_ram = false;
  // Maria's image of a cartridge with bank sets, from graphics_from up.
  uint8_t graphics[ADDRESS_SPACE_SIZE] = {};
  uint32_t graphics_from = ADDRESS_SPACE_SIZE;
};
