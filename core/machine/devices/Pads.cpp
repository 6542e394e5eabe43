// The clocked pad adapters, which read a many-button pad through a port's
// pins under the program's clock.
//
// SNES2Atari: pin 1 clocks, pin 2 latches (both console outputs), pin 6
// carries the data, low for a pressed button. While the latch is high the
// pad loads its buttons; each rise of the clock moves to the next bit: B, Y,
// Select, Start, Up, Down, Left, Right, A, X, L, R, four high ID bits, and
// low after that, which is how programs tell the adapter is there.
//
// Mega7800: pins 1 and 2 are outputs, pins 3 and 4 inputs. While pin 1 is
// high the adapter shows the d-pad as a joystick; once the program pulls it
// low, each rise of pin 2 moves to the next pair of bits on pins 4 and 3, all
// low when pressed: the pad type (00: six buttons), 00 for "connected", C B,
// Start A, Y Z, Mode X. In two-button mode B and C are also the joystick
// buttons (B the left one).
#include "Device.h"

namespace Devices {
namespace {

bool pressed(const PortState& port, uint16_t button, int fire) {
  return (port.input.pad_buttons & button) || (fire >= 0 && port.stick.fire[fire]);
}

// The SNES pad's sixteen bits as line levels, first bit in bit 0; the ID
// bits are high and everything after them low.
uint32_t snesBits(const PortState& port) {
  const uint8_t dirs = port.stick.directions;
  const bool buttons[12] = {
      pressed(port, PAD_B, 0),      pressed(port, PAD_Y, -1), pressed(port, PAD_SELECT, -1),
      pressed(port, PAD_START, -1), (dirs & PIN1) != 0,       (dirs & PIN2) != 0,
      (dirs & PIN3) != 0,           (dirs & PIN4) != 0,       pressed(port, PAD_A, 1),
      pressed(port, PAD_X, -1),     pressed(port, PAD_L, -1), pressed(port, PAD_R, -1),
  };
  uint32_t bits = 0xF000;
  for (int i = 0; i < 12; ++i)
    if (!buttons[i]) bits |= 1u << i;
  return bits;
}

void snesChanged(PortState& port, const PortBus& bus) {
  ClockedState& c = port.clocked;
  const bool clock_rose = (bus.lines & PIN1) && !(c.last_pins & PIN1);
  if (bus.lines & PIN2)
    c.shift = snesBits(port);  // latched: the register follows the buttons
  else if (clock_rose)
    c.shift >>= 1;
  c.last_pins = bus.lines;
}

bool snesData(const PortState& port, const PortBus&) { return port.clocked.shift & 1; }

// Mega7800.
constexpr int MEGA_READS = 6;

uint8_t megaPair(const PortState& port, int read) {
  // [pin 4, pin 3] pressed flags of each read after the two leading pairs.
  struct Pair {
    uint16_t pin4, pin3;
    int fire4, fire3;
  };
  static constexpr Pair PAIRS[MEGA_READS - 2] = {
      {PAD_C, PAD_B, 1, 0}, {PAD_START, PAD_A, -1, -1}, {PAD_Y, PAD_Z, -1, -1}, {PAD_MODE, PAD_X, -1, -1}};
  if (read < 2) return 0;  // six-button type 00, then 00 for connected
  if (read >= MEGA_READS) return PIN4 | PIN3;
  const Pair& p = PAIRS[read - 2];
  return uint8_t((pressed(port, p.pin4, p.fire4) ? 0 : PIN4) | (pressed(port, p.pin3, p.fire3) ? 0 : PIN3));
}

void megaChanged(PortState& port, const PortBus& bus) {
  ClockedState& c = port.clocked;
  if (bus.lines & PIN1)
    c.step = 0;
  else if ((bus.lines & PIN2) && !(c.last_pins & PIN2) && c.step < MEGA_READS)
    ++c.step;
  c.last_pins = bus.lines;
}

uint8_t megaPins(const PortState& port, const PortBus& bus) {
  if (bus.lines & PIN1) return uint8_t(~port.stick.directions & ALL_PINS);
  return uint8_t(PIN1 | PIN2 | megaPair(port, port.clocked.step));
}

uint8_t megaButtons(const PortState& port, const PortBus& bus) {
  if (!bus.two_button) return 0;
  return uint8_t((pressed(port, PAD_C, 1) ? 0x01 : 0) | (pressed(port, PAD_B, 0) ? 0x02 : 0));
}

}  // namespace

const DeviceOps SNES = {allHigh, noPots, snesData, snesChanged};
const DeviceOps MEGA7800 = {megaPins, megaButtons, triggerHigh, megaChanged};

}  // namespace Devices
