#include "XmControl.h"

#include "Console.h"
#include "StateIo.h"

bool XmControl::fitted() const { return (console.cartridge.info.expansion & CART_EXPANSION_XM) != 0; }

bool XmControl::allows(uint8_t bit) const { return !fitted() || (value & bit) != 0; }

BusRanges XmControl::ranges() const {
  BusRanges ranges;
  ranges.add(ADDRESS, LAST_REGISTER);
  return ranges;
}

uint8_t XmControl::peek(uint16_t address) const { return console.memory.base()[address]; }

void XmControl::write(uint16_t address, uint8_t written) {
  if (address != ADDRESS) return;
  const uint8_t before = value;
  value = written;
  if (before != value) apply();
}

void XmControl::apply() { console.cartridge.plugSwitchedDevices(); }

void XmControl::describe(StateIo& io) {
  const uint8_t before = value;
  io.u8(value);
  if (io.loading() && before != value) apply();
}
