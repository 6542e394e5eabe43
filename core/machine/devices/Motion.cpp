// The devices that report motion as pulses on pins 1-4: the driving
// controller (one Gray-coded pair), the CX22 trak-ball in trak-ball mode (a
// direction and a toggling motion line per axis) and the ST and Amiga mice
// (a quadrature pair per axis). Positions move evenly across the frame, so a
// program sampling in a tight loop sees each step as its own edge.
#include "Device.h"

namespace Devices {
namespace {

struct Position {
  int32_t x, y;
};

// Whole steps covered by this instant of the frame.
Position positionNow(const PortState& port, const PortBus& bus) {
  const MotionState& m = port.motion;
  const int64_t elapsed = bus.frame_clock;
  const int64_t length = bus.frame_length;
  // The sums wrap, as the positions do (only their low bits are read).
  return {int32_t(uint32_t(m.x) + uint32_t(m.step_x * elapsed / length)),
          int32_t(uint32_t(m.y) + uint32_t(m.step_y * elapsed / length))};
}

// Quadrature (and the driving controller's Gray code): the pair [high, low]
// runs 00, 10, 11, 01 as the position rises.
uint8_t quadratureHigh(int32_t position) { return uint8_t(((position + 1) >> 1) & 1); }
uint8_t quadratureLow(int32_t position) { return uint8_t((position >> 1) & 1); }

uint8_t drivingPins(const PortState& port, const PortBus& bus) {
  const int32_t p = positionNow(port, bus).x;
  return uint8_t(PIN4 | PIN3 | (quadratureHigh(p) ? PIN2 : 0) | (quadratureLow(p) ? PIN1 : 0));
}

uint8_t stMousePins(const PortState& port, const PortBus& bus) {
  const Position p = positionNow(port, bus);
  return uint8_t((quadratureHigh(p.x) ? PIN2 : 0) | (quadratureLow(p.x) ? PIN1 : 0) |
                 (quadratureHigh(p.y) ? PIN4 : 0) | (quadratureLow(p.y) ? PIN3 : 0));
}

uint8_t amigaMousePins(const PortState& port, const PortBus& bus) {
  const Position p = positionNow(port, bus);
  return uint8_t((quadratureHigh(p.x) ? PIN2 : 0) | (quadratureLow(p.x) ? PIN4 : 0) |
                 (quadratureHigh(p.y) ? PIN1 : 0) | (quadratureLow(p.y) ? PIN3 : 0));
}

// Trak-ball mode: pin 1 the X direction (high = right), pin 2 toggles once a
// step; pin 3 the Y direction (high = down), pin 4 toggles.
uint8_t trakBallPins(const PortState& port, const PortBus& bus) {
  const Position p = positionNow(port, bus);
  return uint8_t((port.motion.x_forward ? PIN1 : 0) | ((p.x & 1) ? PIN2 : 0) |
                 (port.motion.y_forward ? PIN3 : 0) | ((p.y & 1) ? PIN4 : 0));
}

// Mice: the left button pulls pin 6 low, the right button pin 9; both idle high.
uint8_t rightButton(const PortState& port, const PortBus&) { return port.stick.fire[1] ? 0x01 : 0x03; }
bool leftButtonReleased(const PortState& port, const PortBus&) { return !port.stick.fire[0]; }

}  // namespace

const DeviceOps DRIVING = {drivingPins, noPots, fireReleased, nullptr};
// The trak-ball's button is wired as a joystick's.
const DeviceOps TRAK_BALL = {trakBallPins, proLineButtons, proLineTrigger, nullptr};
const DeviceOps ST_MOUSE = {stMousePins, rightButton, leftButtonReleased, nullptr};
const DeviceOps AMIGA_MOUSE = {amigaMousePins, rightButton, leftButtonReleased, nullptr};

}  // namespace Devices
