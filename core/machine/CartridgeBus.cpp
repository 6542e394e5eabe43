#include "CartridgeBus.h"

bool CartridgeBus::plug(CartridgeDevice& device, uint8_t irq_wired, bool answering) {
  int slot = 0;
  while (slot < count && slots[slot].device != &device) ++slot;
  if (slot == MAX_DEVICES) return false;
  if (slot == count) ++count;
  slots[slot].device = &device;
  slots[slot].ranges = answering ? device.ranges() : BusRanges{};
  slots[slot].irq_wired = irq_wired;
  refreshPages();
  return true;
}

void CartridgeBus::clear() {
  for (Slot& slot : slots) slot = Slot{};
  count = 0;
  refreshPages();
}

bool CartridgeBus::windowsMapped(const CartridgeDevice& device) const {
  for (int slot = 0; slot < count; ++slot)
    if (slots[slot].device == &device) return slots[slot].windows_mapped;
  return false;
}

void CartridgeBus::setWindowsMapped(const CartridgeDevice& device, bool mapped) {
  for (int slot = 0; slot < count; ++slot)
    if (slots[slot].device == &device) slots[slot].windows_mapped = mapped;
}

bool CartridgeBus::plugged(const CartridgeDevice& device) const {
  for (int slot = 0; slot < count; ++slot)
    if (slots[slot].device == &device) return true;
  return false;
}

void CartridgeBus::refreshPages() {
  for (uint8_t& mask : page_devices) mask = 0;
  for (int slot = 0; slot < count; ++slot) {
    const BusRanges& ranges = slots[slot].ranges;
    for (int i = 0; i < ranges.count; ++i)
      for (uint32_t page = ranges.range[i].first >> 8; page <= uint32_t(ranges.range[i].last >> 8); ++page)
        page_devices[page] |= uint8_t(1 << slot);
  }
}
