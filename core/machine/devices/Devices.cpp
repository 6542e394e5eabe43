#include "Device.h"

const char KEYPAD_KEY_NAMES[KEYPAD_KEY_COUNT + 1] = "123456789*0#";

namespace Devices {

uint8_t allHigh(const PortState&, const PortBus&) { return ALL_PINS; }
uint8_t noPots(const PortState&, const PortBus&) { return 0; }
bool triggerHigh(const PortState&, const PortBus&) { return true; }

// An empty socket: the direction lines float high, the pot inputs never
// charge and the trigger floats high.
const DeviceOps NONE = {allHigh, noPots, triggerHigh, nullptr};

const DeviceOps& of(Controller device) {
  static const DeviceOps* const TABLE[CONTROLLER_COUNT] = {
      &NONE,     &JOYSTICK, &LIGHT_GUN,   &PADDLES,  &TRAK_BALL, &JOYSTICK_2600, &DRIVING,
      &KEYPAD,   &ST_MOUSE, &AMIGA_MOUSE, &SAVE_KEY, &SNES,      &MEGA7800,
  };
  uint8_t index = uint8_t(device);
  return index < CONTROLLER_COUNT ? *TABLE[index] : NONE;
}

}  // namespace Devices
