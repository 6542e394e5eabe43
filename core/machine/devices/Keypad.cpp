// Keypad: twelve keys in four rows and three columns. The program drives one
// row pin low (pins 1-4 as outputs: the rows 1 2 3, 4 5 6, 7 8 9, * 0 #); a
// pressed key of that row pulls its column low: pin 5 (1 4 7 *), pin 9
// (2 5 8 0) or pin 6 (3 6 9 #). Idle columns are pulled high.
#include "Device.h"

namespace Devices {
namespace {

// Columns (bit 0: pin 5, bit 1: pin 9, bit 2: pin 6) pulled low through the rows driven low.
uint8_t lowColumns(const PortState& port, const PortBus& bus) {
  const uint8_t selected = uint8_t(bus.driven & ~bus.level & ALL_PINS);
  uint8_t low = 0;
  for (int row = 0; row < 4; ++row) {
    if (!(selected & (1 << row))) continue;
    low |= uint8_t((port.input.keypad >> (row * 3)) & 0x07);
  }
  return low;
}

uint8_t columns(const PortState& port, const PortBus& bus) { return uint8_t(~lowColumns(port, bus) & 0x03); }

bool thirdColumn(const PortState& port, const PortBus& bus) { return !(lowColumns(port, bus) & 0x04); }

}  // namespace

const DeviceOps KEYPAD = {allHigh, columns, thirdColumn, nullptr};

}  // namespace Devices
