// CartridgeBus: the chips a cartridge carries beside its ROM (a POKEY or two,
// a YM2151, the High Score Cartridge...) as devices on the console's bus.
// Each device says which addresses it answers; the console's memory keeps a
// small fixed table of the plugged devices and, per 256-byte page, which of
// them answer there, so an ordinary processor access still costs one table
// test and only an access to a device's page reaches the device.
//
// Bytes that are plain memory (ROM, battery RAM) belong in the memory array
// itself (Memory::mapRom, or a copy into Memory::base()), where Maria's DMA
// reads them too; a device's ranges are for the addresses whose reads or
// writes do something: registers, or RAM wired in an unusual way.
#pragma once
#include <cstdint>

class StateIo;

// Addresses first to last, both included.
struct BusRange {
  uint16_t first = 0;
  uint16_t last = 0;
  bool contains(uint16_t address) const { return uint16_t(address - first) <= uint16_t(last - first); }
};

// The ranges one device answers: a chip seen at a few locations (a POKEY's 16
// registers at 0x0450, or repeated over 0x4000-0x7FFF) needs only a few.
struct BusRanges {
  static constexpr int MAX = 4;
  BusRange range[MAX] = {};
  uint8_t count = 0;

  // Ignored once MAX ranges are held, or when last < first.
  void add(uint16_t first, uint16_t last) {
    if (count < MAX && first <= last) range[count++] = BusRange{first, last};
  }
  bool contains(uint16_t address) const {
    for (int i = 0; i < count; ++i)
      if (range[i].contains(address)) return true;
    return false;
  }
};

// Plain memory a device brings to the bus (the High Score Cartridge's ROM and
// battery RAM): while the device answers, the console's memory holds the
// window's bytes in its own array, ROM read-only and RAM writable, so the
// processor's accesses and Maria's DMA cost what any memory costs. When the
// device stops answering (a module's control register switches it out, or
// the memory is reset), the RAM's bytes go back to the device's own array
// and the addresses are as if nothing were fitted there.
struct MemoryWindow {
  uint16_t address = 0;
  uint16_t size = 0;         // whole 4-byte units
  uint8_t* bytes = nullptr;  // the device's copy: read while mapped in, written back when RAM
  bool writable = false;
};

struct MemoryWindows {
  static constexpr int MAX = 2;
  MemoryWindow window[MAX] = {};
  uint8_t count = 0;

  void add(uint16_t address, uint16_t size, uint8_t* bytes, bool writable) {
    if (count < MAX && bytes && size >= 4) window[count++] = MemoryWindow{address, size, bytes, writable};
  }
};

class CartridgeDevice {
 public:
  virtual ~CartridgeDevice() = default;

  // The device's memory windows; most devices have none.
  virtual MemoryWindows windows() { return {}; }

  // Where the device answers now; the bus asks when the device is plugged.
  virtual BusRanges ranges() const = 0;

  // A processor read of an address in the device's ranges, with whatever the
  // chip does on a read (a status register that clears, a latch that moves).
  virtual uint8_t read(uint16_t address) = 0;
  // The byte a read would give, changing nothing: for debuggers and cheats.
  virtual uint8_t peek(uint16_t address) const = 0;
  // A processor write to an address in the device's ranges; the memory array
  // keeps its byte unless the device stores one there itself.
  virtual void write(uint16_t address, uint8_t value) = 0;

  // The end of a scanline of maria_clocks Maria clocks (4 per processor
  // cycle; the device's own clock is a fixed ratio of it: a POKEY's is the
  // processor's, a YM2151's twice that). A device that sounds appends
  // `samples` samples for the line to its buffer, in step with the TIA's, and
  // any chip time the line left over stays the device's own. Within a line a
  // device that needs the time reads the console's cycle counter.
  virtual void endLine(uint32_t maria_clocks, uint32_t samples) = 0;

  // The device's interrupt outputs, bit k for output k, set while that output
  // pulls the processor's IRQ line low. Whether an output is wired to the
  // line at all is the board's (the header's interrupt byte), not the chip's.
  virtual uint8_t irqLines() const = 0;

  // The power-on state of the chip.
  virtual void reset() = 0;

  // The device's state, for save states (see StateIo.h).
  virtual void describe(StateIo& io) = 0;
};

// The plugged devices and the pages they answer in, which the console's
// memory holds (plug through Memory::plugDevice, which also routes the
// pages' processor accesses here). Plugging costs a few table updates; an access to a device's page walks at
// most MAX_DEVICES entries, with no allocation.
class CartridgeBus {
 public:
  // The POKEYs, a YM2151, COVOX, the XM's control and the High Score Cartridge fit, with room.
  static constexpr int MAX_DEVICES = 8;

  // Plugs device, or updates its entry when it is plugged already.
  // irq_wired: which of its irqLines() reach the processor. answering: whether
  // its ranges are decoded now; a chip whose board the boot ROM has switched
  // out of the address space still runs from the console's clock and may
  // still interrupt. False when the table is full.
  bool plug(CartridgeDevice& device, uint8_t irq_wired, bool answering);
  // Removes every device: the memory's reset.
  void clear();

  // The device that answers address, or nullptr.
  CartridgeDevice* deviceAt(uint16_t address) const {
    const uint8_t mask = page_devices[address >> 8];
    if (!mask) return nullptr;
    for (int slot = 0; slot < count; ++slot)
      if ((mask >> slot & 1) && slots[slot].ranges.contains(address)) return slots[slot].device;
    return nullptr;
  }
  // Bit k: device k answers somewhere in page `page`.
  uint8_t pageDevices(uint8_t page) const { return page_devices[page]; }

  // Ends the line for every plugged device, in the order they were plugged;
  // true when a wired interrupt output then holds the IRQ line low.
  bool endLine(uint32_t maria_clocks, uint32_t samples) {
    uint8_t irq = 0;
    for (int slot = 0; slot < count; ++slot) {
      slots[slot].device->endLine(maria_clocks, samples);
      irq |= uint8_t(slots[slot].device->irqLines() & slots[slot].irq_wired);
    }
    return irq != 0;
  }

  // Whether device's memory windows are in the console's array now: the
  // memory keeps the mark as it maps them in and out.
  bool windowsMapped(const CartridgeDevice& device) const;
  void setWindowsMapped(const CartridgeDevice& device, bool mapped);

  int deviceCount() const { return count; }
  CartridgeDevice* device(int slot) const { return slot >= 0 && slot < count ? slots[slot].device : nullptr; }
  bool plugged(const CartridgeDevice& device) const;

 private:
  struct Slot {
    CartridgeDevice* device = nullptr;
    BusRanges ranges;  // empty while the device does not answer
    uint8_t irq_wired = 0;
    bool windows_mapped = false;
  };
  void refreshPages();

  Slot slots[MAX_DEVICES];
  int count = 0;
  uint8_t page_devices[256] = {};
};
