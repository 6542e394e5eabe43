#include "SaveKey.h"

#include <cstring>

#include "Console.h"
#include "Device.h"
#include "StateIo.h"

namespace {

constexpr uint16_t ADDRESS_MASK = SaveKey::SIZE - 1;  // the top address bit is ignored

}  // namespace

SaveKey::Store::Store() { std::memset(bytes, 0xFF, SIZE); }

void SaveKey::erase() {
  std::memset(store.bytes, 0xFF, SIZE);
  store.changed = false;
  store.attached = false;
  bus = SaveKeyBus{};
}

void SaveKey::commitPage() {
  for (uint32_t i = 0; i < PAGE_SIZE; ++i)
    if (bus.page_pending & (uint64_t(1) << i)) store.bytes[bus.page_base + i] = bus.page[i];
  if (bus.page_pending) store.changed = true;
  bus.page_pending = 0;
}

void SaveKey::start() {
  bus.phase = DEVICE;
  bus.bit_count = 0;
  bus.shift = 0;
  bus.sending = false;
  bus.ack_slot = false;
  bus.pulling_low = false;
  bus.page_pending = 0;  // a new transfer drops a write that never saw its stop
}

void SaveKey::stop() {
  if (bus.phase == WRITING) commitPage();
  bus.phase = IDLE;
  bus.sending = false;
  bus.ack_slot = false;
  bus.pulling_low = false;
}

// A whole byte from the program; true to acknowledge it.
bool SaveKey::receive(uint8_t byte) {
  switch (bus.phase) {
    case DEVICE:
      if ((byte & 0xFE) != DEVICE_ADDRESS) {
        bus.phase = IDLE;
        return false;
      }
      bus.phase = (byte & 1) ? READING : ADDRESS_HIGH;
      return true;
    case ADDRESS_HIGH:
      bus.pointer = uint16_t((byte << 8) & ADDRESS_MASK);
      bus.phase = ADDRESS_LOW;
      return true;
    case ADDRESS_LOW:
      bus.pointer = uint16_t(bus.pointer | byte);
      bus.page_base = uint16_t(bus.pointer & ~(PAGE_SIZE - 1));
      bus.page_pending = 0;
      bus.phase = WRITING;
      return true;
    case WRITING: {
      // Within a write the address wraps inside its 64-byte page.
      const uint32_t offset = bus.pointer & (PAGE_SIZE - 1);
      bus.page[offset] = byte;
      bus.page_pending |= uint64_t(1) << offset;
      bus.pointer = uint16_t(bus.page_base | ((offset + 1) & (PAGE_SIZE - 1)));
      return true;
    }
    default: return false;
  }
}

// The next byte to send; sequential reads run on across the whole array.
void SaveKey::loadByteToSend() {
  bus.shift = store.bytes[bus.pointer];
  bus.pointer = uint16_t((bus.pointer + 1) & ADDRESS_MASK);
  bus.bit_count = 0;
  bus.sending = true;
  bus.pulling_low = !(bus.shift & 0x80);
}

void SaveKey::clockRose(bool sda) {
  if (bus.phase == IDLE) return;
  if (bus.ack_slot) {
    if (bus.sending) bus.master_acked = !sda;
    return;
  }
  if (!bus.sending) bus.shift = uint8_t(bus.shift << 1 | (sda ? 1 : 0));
  ++bus.bit_count;
}

void SaveKey::clockFell() {
  if (bus.phase == IDLE) return;
  if (bus.ack_slot) {
    bus.ack_slot = false;
    bus.pulling_low = false;
    if (bus.sending) {
      if (bus.master_acked)
        loadByteToSend();
      else
        bus.phase = IDLE;  // the program's NACK ends the read; it sends a stop next
    } else if (bus.phase == READING) {
      loadByteToSend();
    }
    bus.bit_count = 0;
    return;
  }
  if (bus.bit_count < 8) {
    if (bus.sending) bus.pulling_low = !(bus.shift & (0x80 >> bus.bit_count));
    return;
  }
  // The eighth bit is in: the ninth clock is the acknowledge.
  bus.ack_slot = true;
  if (bus.sending) {
    bus.pulling_low = false;  // the program answers
    bus.master_acked = false;
  } else {
    bus.pulling_low = receive(bus.shift);
  }
}

void SaveKey::linesChanged(const PortBus& port) {
  const bool scl = (port.lines & PIN4) != 0;
  const bool sda = (port.lines & PIN3) && !bus.pulling_low;
  if (scl && bus.scl && sda != bus.sda) {
    if (sda)
      stop();
    else
      start();
  } else if (scl != bus.scl) {
    if (scl)
      clockRose(sda);
    else
      clockFell();
  }
  bus.scl = scl;
  bus.sda = (port.lines & PIN3) && !bus.pulling_low;
}

uint8_t SaveKey::pins() const { return uint8_t(bus.pulling_low ? ALL_PINS & ~PIN3 : ALL_PINS); }

namespace Devices {
namespace {

uint8_t saveKeyPins(const PortState&, const PortBus& port) { return port.console->save_key.pins(); }
void saveKeyLinesChanged(PortState&, const PortBus& port) { port.console->save_key.linesChanged(port); }

}  // namespace

const DeviceOps SAVE_KEY = {saveKeyPins, noPots, triggerHigh, saveKeyLinesChanged};
}  // namespace Devices

// The lines, the byte on its way, the address pointer and the page a write
// is filling.
void SaveKey::describe(StateIo& io) {
  io.flag(bus.scl);
  io.flag(bus.sda);
  io.u8(bus.phase, READING);
  io.u8(bus.bit_count, 8);
  io.u8(bus.shift);
  io.flag(bus.sending);
  io.flag(bus.ack_slot);
  io.flag(bus.master_acked);
  io.flag(bus.pulling_low);
  io.u16(bus.pointer, SIZE - 1);
  io.u16(bus.page_base, SIZE - PAGE_SIZE);
  io.require(bus.page_base % PAGE_SIZE == 0);
  io.u64(bus.page_pending);
  io.bytes(bus.page, PAGE_SIZE);
}
