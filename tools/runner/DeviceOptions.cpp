#include "DeviceOptions.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Console.h"
#include "Device.h"
#include "Maria.h"

namespace runner {
namespace {

// A decimal number from min to max, nothing else.
bool parseNumber(const std::string& text, long min, long max, long& value) {
  if (text.empty() || text.size() > 7) return false;
  size_t start = text[0] == '-' ? 1 : 0;
  if (start == text.size()) return false;
  for (size_t i = start; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  value = std::strtol(text.c_str(), nullptr, 10);
  return value >= min && value <= max;
}

bool parsePair(const std::string& text, long min, long max, int16_t& a, int16_t& b) {
  size_t comma = text.find(',');
  long first = 0, second = 0;
  if (comma == std::string::npos || !parseNumber(text.substr(0, comma), min, max, first) ||
      !parseNumber(text.substr(comma + 1), min, max, second))
    return false;
  a = int16_t(first);
  b = int16_t(second);
  return true;
}

// "WHAT@A-B": splits off and checks the frame range.
bool splitFrames(const std::string& text, std::string& what, DeviceHold& hold) {
  size_t at = text.rfind('@');
  if (at == std::string::npos) return false;
  size_t dash = text.find('-', at);
  long first = 0, last = 0;
  if (dash == std::string::npos || !parseNumber(text.substr(at + 1, dash - at - 1), 1, 9999999, first) ||
      !parseNumber(text.substr(dash + 1), 1, 9999999, last) || first > last)
    return false;
  what = text.substr(0, at);
  hold.first = uint32_t(first);
  hold.last = uint32_t(last);
  return true;
}

// "TARGET=VALUE": TARGET a number from min to max.
bool splitTarget(const std::string& text, long min, long max, long& target, std::string& value) {
  size_t equals = text.find('=');
  if (equals == std::string::npos || !parseNumber(text.substr(0, equals), min, max, target)) return false;
  value = text.substr(equals + 1);
  return true;
}

bool parseHold(const std::string& flag, const std::string& text, DeviceHold& hold) {
  std::string what, value;
  long target = 0, number = 0;
  if (!splitFrames(text, what, hold)) return false;
  if (flag == "--paddle") {
    hold.kind = DeviceHold::PADDLE;
    if (!splitTarget(what, 0, 3, target, value) || !parseNumber(value, 0, 255, number)) return false;
    hold.port = uint8_t(target / 2);
    hold.index = uint8_t(target % 2);
    hold.x = int16_t(number);
    return true;
  }
  if (flag == "--mouse") {
    hold.kind = DeviceHold::MOTION;
    if (!splitTarget(what, 1, 2, target, value)) return false;
    hold.port = uint8_t(target - 1);
    return parsePair(value, -1000, 1000, hold.x, hold.y);
  }
  if (flag == "--keypad") {
    hold.kind = DeviceHold::KEYPAD;
    const char* key = nullptr;
    if (!splitTarget(what, 1, 2, target, value) || value.size() != 1 || value[0] == '\0' ||
        !(key = std::strchr(KEYPAD_KEY_NAMES, value[0])))
      return false;
    hold.port = uint8_t(target - 1);
    hold.index = uint8_t(key - KEYPAD_KEY_NAMES);
    return true;
  }
  hold.kind = DeviceHold::GUN;
  return parsePair(what, 0, 319, hold.x, hold.y) && hold.y < FRAME_BUFFER_ROWS;
}

int16_t saturated(int sum) {
  return int16_t(sum < INT16_MIN ? INT16_MIN : sum > INT16_MAX ? INT16_MAX : sum);
}

void apply(const DeviceHold& hold, PortInput input[2]) {
  PortInput& p = input[hold.port];
  switch (hold.kind) {
    case DeviceHold::PADDLE: p.paddle[hold.index] = uint8_t(hold.x); break;
    case DeviceHold::MOTION:
      // Holds over the same frames add up; past a frame's reach they stay at
      // its end, never turning round the other way.
      p.motion_x = saturated(p.motion_x + hold.x);
      p.motion_y = saturated(p.motion_y + hold.y);
      break;
    case DeviceHold::KEYPAD: p.keypad = uint16_t(p.keypad | 1u << hold.index); break;
    case DeviceHold::GUN:
      for (int port = 0; port < 2; ++port) {
        input[port].gun_x = hold.x;
        input[port].gun_y = hold.y;
      }
      break;
  }
}

}  // namespace

Parsed parseDeviceOption(int argc, const char* const* argv, int& i, DeviceOptions& options,
                         std::string& error) {
  const std::string flag = argv[i];
  static const char* const FLAGS[] = {"--port1",  "--port2", "--paddle", "--mouse",
                                      "--keypad", "--gun",   "--savekey"};
  bool ours = false;
  for (const char* f : FLAGS) ours = ours || flag == f;
  if (!ours) return Parsed::NotOurs;
  if (i + 1 >= argc || argv[i + 1][0] == '\0') {
    error = flag + " needs a value";
    return Parsed::Bad;
  }
  const std::string value = argv[++i];
  if (flag == "--savekey") {
    options.saveKeyFile = value;
    return Parsed::Ok;
  }
  if (flag == "--port1" || flag == "--port2") {
    if (!Devices::parseChoice(value, Ports::AUTO, options.choice[flag == "--port1" ? 0 : 1])) {
      error = "bad " + flag + " device: " + value;
      return Parsed::Bad;
    }
    return Parsed::Ok;
  }
  DeviceHold hold;
  if (!parseHold(flag, value, hold)) {
    error = "bad " + flag + " value: " + value;
    return Parsed::Bad;
  }
  options.holds.push_back(hold);
  return Parsed::Ok;
}

const char* deviceUsage() {
  return "  --port1 DEVICE      the left port's device, --port2 the right's: auto (the\n"
         "                      cartridge's choice), none, joystick, lightgun, paddles,\n"
         "                      trakball, 2600joystick, driving, keypad, stmouse, amigamouse,\n"
         "                      savekey, snespad, mega7800\n"
         "  --paddle P=V@A-B    paddle P (0-1 left port, 2-3 right) at position V (0-255)\n"
         "  --mouse PORT=DX,DY@A-B  move a mouse, trak-ball or driving controller (PORT 1\n"
         "                      or 2) by DX,DY steps each frame\n"
         "  --keypad PORT=KEY@A-B  hold a keypad key: 1-9, *, 0 or #\n"
         "  --gun X,Y@A-B       aim the light gun at picture pixel X,Y (its trigger: --press J1_FIRE1)\n"
         "  --savekey FILE      the SaveKey's memory file (default ./savekey.eep)\n";
}

void prepareDevices(Console& console, const DeviceOptions& options) {
  console.ports.setOverride(0, options.choice[0]);
  console.ports.setOverride(1, options.choice[1]);
}

void feedDevices(Console& console, const DeviceOptions& options, uint32_t frame) {
  const PortInput none[2];
  feedDevices(console, options, frame, none);
}

void feedDevices(Console& console, const DeviceOptions& options, uint32_t frame,
                 const PortInput (&recorded)[2]) {
  PortInput input[2] = {recorded[0], recorded[1]};
  for (const DeviceHold& hold : options.holds)
    if (frame >= hold.first && frame <= hold.last) apply(hold, input);
  console.ports.setInput(0, input[0]);
  console.ports.setInput(1, input[1]);
}

}  // namespace runner
