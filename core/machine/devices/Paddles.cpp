// Paddles: two per port, each a variable resistance that charges one of the
// TIA's pot capacitors (pin 5 paddle A, pin 9 paddle B). While VBLANK grounds
// the capacitors the inputs read low; once released, an input turns high when
// its capacitor passes the threshold, later the higher the position. The
// buttons pull pin 4 (paddle A) and pin 3 (paddle B) low.
#include "Device.h"

namespace Devices {
namespace {

// Position 0 charges at once; 255 takes 160 counts of the 64-cycle timer, the
// window the usual reading loops poll (about 90 lines).
constexpr uint32_t FULL_CHARGE_CLOCKS = 160 * 64 * 4;

uint32_t chargeClocks(uint8_t position) { return uint32_t(position) * FULL_CHARGE_CLOCKS / 255; }

uint8_t buttons(const PortState& port, const PortBus&) {
  return uint8_t(ALL_PINS & ~((port.stick.fire[0] ? PIN4 : 0) | (port.stick.fire[1] ? PIN3 : 0)));
}

uint8_t charged(const PortState& port, const PortBus& bus) {
  uint8_t lines = 0;
  for (int paddle = 0; paddle < 2; ++paddle)
    if (bus.since_release >= chargeClocks(port.input.paddle[paddle])) lines |= uint8_t(1 << paddle);
  return lines;
}

}  // namespace

const DeviceOps PADDLES = {buttons, charged, triggerHigh, nullptr};

}  // namespace Devices
