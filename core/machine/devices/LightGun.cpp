// Light gun: the trigger pulls pin 1 low; the sensor in the barrel pulls pin 6
// low while the beam draws a bright spot in front of it. The console latches
// no position: programs time pin 6 against the line they are on, so the
// sensor answers from Maria's beam position at the instant of the read.
#include "Console.h"
#include "Device.h"

namespace Devices {
namespace {

// The 320 picture pixels take one Maria clock each after the line's horizontal blank.
constexpr int32_t HORIZONTAL_BLANK_CLOCKS = Console::CLOCKS_PER_LINE - FRAME_BUFFER_COLUMNS;
// How far behind the beam the sensor still sees the spot: pixels, lines. The
// width lets a poll loop of 12 cycles (48 Maria clocks) catch it on every line.
constexpr int32_t SENSOR_PIXELS = 48;
constexpr int32_t SENSOR_LINES = 2;
// Colour values whose luminance (low nibble) reaches this light the sensor.
constexpr uint8_t BRIGHT_LUMINANCE = 0x08;

uint8_t triggerPin(const PortState& port, const PortBus&) {
  const bool pulled = port.input.gun_trigger || port.stick.fire[0];
  return uint8_t(pulled ? ALL_PINS & ~PIN1 : ALL_PINS);
}

bool brightAt(const FrameBuffer& frame, int32_t row, int32_t column) {
  if (row < 0 || row >= FRAME_BUFFER_ROWS || column < 0 || column >= FRAME_BUFFER_COLUMNS) return false;
  return (frame[row][column] & 0x0F) >= BRIGHT_LUMINANCE;
}

bool sensorSeesBeam(const PortState& port, const PortBus& bus) {
  const PortInput& in = port.input;
  if (in.gun_x < 0 || in.gun_y < 0) return false;
  // The picture's first line is its row 0; the FrameBuffer starts at the first DMA line.
  const Console& console = *bus.console;
  const int32_t aim_line = int32_t(console.region.state.picture_window.top) + in.gun_y;
  const int32_t row = aim_line - int32_t(console.region.state.dma_window.top);
  const int32_t lines_past = int32_t(bus.line) - aim_line;
  const int32_t pixels_past = int32_t(bus.line_clock) - HORIZONTAL_BLANK_CLOCKS - in.gun_x;
  if (lines_past < 0 || lines_past >= SENSOR_LINES || pixels_past < 0 || pixels_past >= SENSOR_PIXELS)
    return false;
  return brightAt(console.maria.frameBuffer, row, in.gun_x);
}

bool sensorLine(const PortState& port, const PortBus& bus) { return !sensorSeesBeam(port, bus); }

}  // namespace

const DeviceOps LIGHT_GUN = {triggerPin, noPots, sensorLine, nullptr};

}  // namespace Devices
