// Joysticks: four direction switches that pull pins 1-4 low.
//
// The two-button joystick's buttons: in two-button mode a pressed button
// raises its pot input at once (pin 9 / INPT1 the left button, pin 5 / INPT0
// the right) and pin 6 stays high, so programs that take a low INPT4 for a
// 2600 joystick's button see none. Outside two-button mode either button
// pulls pin 6 low instead, like the one button of a 2600 joystick, which
// knows no other mode and pulls pin 6 low in both.
#include "Device.h"

namespace Devices {
namespace {

uint8_t directions(const PortState& port, const PortBus&) {
  return uint8_t(~port.stick.directions & ALL_PINS);
}

}  // namespace

uint8_t proLineButtons(const PortState& port, const PortBus& bus) {
  if (!bus.two_button) return 0;
  return uint8_t((port.stick.fire[1] ? 0x01 : 0) | (port.stick.fire[0] ? 0x02 : 0));
}

bool proLineTrigger(const PortState& port, const PortBus& bus) { return bus.two_button || !anyFire(port); }

bool fireReleased(const PortState& port, const PortBus&) { return !anyFire(port); }

const DeviceOps JOYSTICK = {directions, proLineButtons, proLineTrigger, nullptr};
const DeviceOps JOYSTICK_2600 = {directions, noPots, fireReleased, nullptr};

}  // namespace Devices
