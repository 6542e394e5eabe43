// Tia: the console's two basic sound channels. Each channel is a divide-by-N
// counter clocked twice per scanline, optionally gated by a 5-bit polynomial or
// a divide-by-31 pattern, whose ticks toggle the output or step a 4-, 5- or
// 9-bit polynomial. One sample per audio clock goes into samples.
#pragma once
#include <cstdint>

#include "SampleBuffer.h"

struct TiaChannel {
  uint8_t tone_control = 0;    // AUDCx & 0x0F
  uint8_t divider_value = 0;   // AUDFx & 0x1F
  uint8_t volume_level = 0;    // (AUDVx & 0x0F) x 4, 0 to 60
  uint8_t divider_max = 0;     // reload value of the counter; 0: the channel does not run
  uint8_t divider_count = 0;   // audio clocks until the counter expires
  uint8_t output_level = 0;    // 0 or volume_level
  int32_t poly4_position = 0;  // 0-14
  int32_t poly5_position = 0;  // 0-30, shared by the 5-bit polynomial and the divide-by-31 pattern
  int32_t poly9_position = 0;  // 0-510
};

struct TiaState {
  TiaChannel channel[2];
};

// The input side: pot inputs INPT0-INPT3 (pins 5 and 9 of both ports) and
// trigger inputs INPT4-INPT5 (pin 6), controlled by VBLANK's bits 7 and 6.
struct TiaInputs {
  uint8_t vblank = 0;        // last VBLANK write: bit 7 grounds the pot inputs, bit 6 latches the triggers
  uint64_t released_at = 0;  // ports.now() when bit 7 was last cleared: the pots charge from there
  bool latched_low[2] = {false, false};  // a trigger read low while the latch was on
};

class Console;
class StateIo;

class Tia {
 public:
  explicit Tia(Console& console) : console(console) {}
  Tia(const Tia&) = delete;
  Tia& operator=(const Tia&) = delete;

  // Register addresses on the bus (write-only).
  static constexpr uint16_t AUDC0 = 0x15;
  static constexpr uint16_t AUDC1 = 0x16;
  static constexpr uint16_t AUDF0 = 0x17;
  static constexpr uint16_t AUDF1 = 0x18;
  static constexpr uint16_t AUDV0 = 0x19;
  static constexpr uint16_t AUDV1 = 0x1A;

  // Input register addresses on the bus.
  static constexpr uint16_t VBLANK = 0x01;
  static constexpr uint16_t INPT0 = 0x08;
  static constexpr uint16_t INPT5 = 0x0D;

  TiaState state;
  TiaInputs inputs;
  SampleBuffer samples;
  int32_t sample_position = 0;  // wraps at the console's region.state.tia_sample_count

  // Zeroes both channels, the sample position and the samples.
  void reset();
  void clearSamples();

  // Takes a write to AUDC0-AUDV1; other addresses are ignored.
  void writeRegister(uint16_t address, uint8_t value);

  // A processor write to VBLANK (0x01, which INPTCTRL also takes while unlocked).
  void writeVblank(uint8_t value);
  bool potsDumped() const;
  // Bit 7 of INPT0-INPT5 (0x08-0x0D) as the ports' devices set it now; the
  // other bits read 0. readInput is the processor's read and arms the latch.
  uint8_t readInput(uint16_t address);
  uint8_t peekInput(uint16_t address);
  void resetInputs();

  // Save states: both sound channels and the sample position (the TIA
  // block), and the input side's VBLANK, pot release time and trigger
  // latches (TIAI).
  void describe(StateIo& io);
  void describeInputs(StateIo& io);

  // Appends count samples, each the sum of both channels' output levels (0 to 120).
  void process(uint32_t count);

 private:
  // The level of INPT0-INPT5 now; armLatch lets a low trigger set its latch.
  uint8_t inputLevel(uint16_t address, bool armLatch);

  Console& console;
};
