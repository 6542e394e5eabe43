#include "Device.h"

#include <cctype>

const char KEYPAD_KEY_NAMES[KEYPAD_KEY_COUNT + 1] = "123456789*0#";

const char* const CONTROLLER_NAMES[CONTROLLER_COUNT] = {
    "None",   "Joystick", "Light gun",   "Paddles", "Trak-ball", "2600 joystick", "Driving",
    "Keypad", "ST mouse", "Amiga mouse", "SaveKey", "SNES pad",  "Mega7800",
};

namespace Devices {

uint8_t allHigh(const PortState&, const PortBus&) { return ALL_PINS; }
uint8_t noPots(const PortState&, const PortBus&) { return 0; }
bool triggerHigh(const PortState&, const PortBus&) { return true; }

// An empty socket: the direction lines float high, the pot inputs never
// charge and the trigger floats high.
const DeviceOps NONE = {allHigh, noPots, triggerHigh, nullptr};

const DeviceOps& of(Controller device) {
  static const DeviceOps* const TABLE[CONTROLLER_COUNT] = {
      &NONE,   &JOYSTICK, &LIGHT_GUN,   &PADDLES,  &TRAK_BALL, &JOYSTICK_2600, &DRIVING,
      &KEYPAD, &ST_MOUSE, &AMIGA_MOUSE, &SAVE_KEY, &SNES,      &MEGA7800,
  };
  uint8_t index = uint8_t(device);
  return index < CONTROLLER_COUNT ? *TABLE[index] : NONE;
}

namespace {

std::string folded(const std::string& text) {
  std::string out;
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c))) out += char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool parseChoice(const std::string& text, uint8_t autoChoice, uint8_t& choice) {
  const std::string key = folded(text);
  if (key.empty()) return false;
  if (key == folded(AUTO_NAME)) {
    choice = autoChoice;
    return true;
  }
  for (int i = 0; i < CONTROLLER_COUNT; ++i) {
    if (key == folded(CONTROLLER_NAMES[i]) || key == std::to_string(i)) {
      choice = uint8_t(i);
      return true;
    }
  }
  return false;
}

}  // namespace Devices
