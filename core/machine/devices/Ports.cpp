#include "Ports.h"

#include <algorithm>

#include "Console.h"
#include "StateIo.h"

namespace {

int clampPort(int port) { return port == 0 ? 0 : 1; }

// The joystick bytes of one player: J1 for the left port, J2 for the right.
StickInput stickOf(const MachineInput& input, int port) {
  const int first = port == 0 ? J1_RIGHT : J2_RIGHT;
  StickInput stick;
  stick.directions = uint8_t((input[first] ? PIN4 : 0) | (input[first + 1] ? PIN3 : 0) |
                             (input[first + 2] ? PIN2 : 0) | (input[first + 3] ? PIN1 : 0));
  stick.fire[0] = input[first + 4] != 0;
  stick.fire[1] = input[first + 5] != 0;
  return stick;
}

// The driving controller also turns one step a frame while right or left is held.
int32_t drivingTurn(const PortState& port) {
  if (port.device != Controller::Driving) return 0;
  return ((port.stick.directions & PIN4) ? 1 : 0) - ((port.stick.directions & PIN3) ? 1 : 0);
}

// Positions are read only in their low bits (a quadrature pair, a toggling
// line), so they wrap as the device's own counters do, however long it turns.
int32_t wrappedSum(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

void startMotion(PortState& port) {
  port.motion.x = wrappedSum(port.motion.x, port.motion.step_x);
  port.motion.y = wrappedSum(port.motion.y, port.motion.step_y);
  port.motion.step_x = wrappedSum(port.input.motion_x, drivingTurn(port));
  port.motion.step_y = port.input.motion_y;
  if (port.motion.step_x) port.motion.x_forward = port.motion.step_x > 0;
  if (port.motion.step_y) port.motion.y_forward = port.motion.step_y > 0;
  // Motion is relative: each amount moves the device during one frame only.
  port.input.motion_x = 0;
  port.input.motion_y = 0;
}

}  // namespace

void Ports::setOverride(int port, uint8_t choice) {
  overrides[clampPort(port)] = choice < CONTROLLER_COUNT ? choice : AUTO;
}

uint8_t Ports::override(int port) const { return overrides[clampPort(port)]; }

Controller Ports::fromHeaderByte(uint8_t value) {
  if (value == 0 || value >= CONTROLLER_COUNT) return Controller::Joystick;
  return Controller(value);
}

Controller Ports::cartridgeDevice(const CartridgeInfo& info, int port) {
  // The SaveKey plugs into the right port, in place of its joystick.
  if (port == 1 && (info.save_device & CART_SAVE_SAVEKEY)) return Controller::SaveKey;
  return fromHeaderByte(port == 0 ? info.controller1 : info.controller2);
}

void Ports::applyChoice(const CartridgeInfo& info) {
  for (int port = 0; port < 2; ++port) {
    PortState fresh;
    fresh.stick = state.port[port].stick;  // what the player holds survives a reset
    fresh.input = state.port[port].input;
    fresh.device = overrides[port] != AUTO ? Controller(overrides[port]) : cartridgeDevice(info, port);
    state.port[port] = fresh;
  }
  if (state.port[0].device == Controller::SaveKey || state.port[1].device == Controller::SaveKey)
    console.save_key.attach();
}

Controller Ports::device(int port) const { return state.port[clampPort(port)].device; }

void Ports::setInput(int port, const PortInput& input) { state.port[clampPort(port)].input = input; }

void Ports::beginFrame(const MachineInput& input) {
  state.frame_start += state.frame_length;
  state.frame_length =
      std::max<uint32_t>(1, uint32_t(console.region.state.lines_per_frame) * Console::CLOCKS_PER_LINE);
  for (int port = 0; port < 2; ++port) {
    PortState& p = state.port[port];
    p.stick = stickOf(input, port);
    startMotion(p);
  }
}

uint64_t Ports::now() const {
  uint16_t line = console.maria.state.line_number;
  uint32_t clock = uint32_t(line ? line - 1 : 0) * Console::CLOCKS_PER_LINE + console.state.cycle_counter;
  return state.frame_start + std::min(clock, state.frame_length - 1);
}

PortBus Ports::bus(int port) const {
  port = clampPort(port);
  const int shift = port == 0 ? 4 : 0;
  PortBus b;
  b.driven = uint8_t((console.riot.ports.a_direction >> shift) & ALL_PINS);
  b.level = uint8_t((console.riot.ports.a_latch >> shift) & ALL_PINS);
  b.lines = uint8_t((b.level & b.driven) | (~b.driven & ALL_PINS));
  b.two_button = console.riot.twoButtonMode(port);
  b.pots_dumped = console.tia.potsDumped();
  const uint64_t time = now();
  const uint64_t released = console.tia.inputs.released_at;
  b.since_release = time > released ? uint32_t(std::min<uint64_t>(time - released, UINT32_MAX)) : 0;
  b.frame_clock = uint32_t(time - state.frame_start);
  b.frame_length = state.frame_length;
  b.line = console.maria.state.line_number;
  b.line_clock = console.state.cycle_counter;
  b.console = &console;
  return b;
}

uint8_t Ports::pins(int port) {
  port = clampPort(port);
  return uint8_t(opsOf(port).pins(state.port[port], bus(port)) & ALL_PINS);
}

uint8_t Ports::pots(int port) {
  port = clampPort(port);
  return uint8_t(opsOf(port).pots(state.port[port], bus(port)) & 0x03);
}

bool Ports::trigger(int port) {
  port = clampPort(port);
  return opsOf(port).trigger(state.port[port], bus(port));
}

void Ports::consoleChanged() {
  for (int port = 0; port < 2; ++port) {
    const DeviceOps& ops = opsOf(port);
    if (ops.changed) ops.changed(state.port[port], bus(port));
  }
}

// 28 bytes a port: device, paddles, motion (position, steps, the ways the
// axes last moved), the clocked pads' pins, step and shift, two spare bytes.
void Ports::describe(StateIo& io) {
  for (int port = 0; port < 2; ++port) {
    PortState& p = state.port[port];
    uint8_t device = uint8_t(p.device);
    io.u8(device);
    if (io.loading())
      p.device = device < CONTROLLER_COUNT ? Controller(device)
                 : overrides[port] != AUTO ? Controller(overrides[port])
                                           : cartridgeDevice(console.cartridge.info, port);
    io.u8(p.input.paddle[0]);
    io.u8(p.input.paddle[1]);
    io.i32(p.motion.x);
    io.i32(p.motion.y);
    io.i32(p.motion.step_x);
    io.i32(p.motion.step_y);
    uint8_t forward = uint8_t((p.motion.x_forward ? 1 : 0) | (p.motion.y_forward ? 2 : 0));
    io.u8(forward);
    if (io.loading()) {
      p.motion.x_forward = forward & 1;
      p.motion.y_forward = (forward & 2) != 0;
    }
    io.u8(p.clocked.last_pins);
    if (io.loading()) p.clocked.last_pins &= ALL_PINS;
    io.u8(p.clocked.step);
    io.u32(p.clocked.shift);
    io.spare(2);
  }
}

// A frame is at most a PAL frame's 313 lines.
void Ports::describeFrameClock(StateIo& io) {
  io.u64(state.frame_start);
  io.u32(state.frame_length, 1, 313 * Console::CLOCKS_PER_LINE);
}
