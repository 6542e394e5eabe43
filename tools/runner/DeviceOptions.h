// The runner's options for the ports' devices: which device sits in each
// port, and what the player does with it frame by frame.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Ports.h"

class Console;

namespace runner {

// One scripted hold, during frames first to last (from 1, inclusive).
struct DeviceHold {
  enum Kind : uint8_t { PADDLE, MOTION, KEYPAD, GUN } kind = PADDLE;
  uint8_t port = 0;   // 0 left, 1 right; the gun aims on both ports
  uint8_t index = 0;  // PADDLE: the port's paddle 0 or 1; KEYPAD: the key, KEYPAD_KEY_NAMES order
  int16_t x = 0;      // PADDLE: position; MOTION: steps right a frame; GUN: picture pixel
  int16_t y = 0;      // MOTION: steps down a frame; GUN: picture row
  uint32_t first = 0;
  uint32_t last = 0;
};

struct DeviceOptions {
  uint8_t choice[2] = {Ports::AUTO, Ports::AUTO};
  std::vector<DeviceHold> holds;
  std::string saveKeyFile;  // empty: the default in the working directory
};

enum class Parsed { NotOurs, Ok, Bad };

// Takes argv[i] (and its value, moving i past it) when it is one of the
// device options; Bad sets error to a one-line reason.
Parsed parseDeviceOption(int argc, const char* const* argv, int& i, DeviceOptions& options,
                         std::string& error);

// The lines of the usage text for these options.
const char* deviceUsage();

// Before the cartridge's reset: the port choices and the SaveKey's file.
void prepareDevices(Console& console, const DeviceOptions& options);

// Before each frame: both ports' PortInput for that frame.
void feedDevices(Console& console, const DeviceOptions& options, uint32_t frame);
// The same over what a recording gave the ports that frame: the holds are
// added to it (a paddle hold sets its position, motion adds, keys join).
void feedDevices(Console& console, const DeviceOptions& options, uint32_t frame,
                 const PortInput (&recorded)[2]);

}  // namespace runner
