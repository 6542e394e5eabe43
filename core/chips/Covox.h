// Covox: the 8-bit DAC some cartridges carry at 0x0430, written by the
// program sample by sample (digitised speech and drums). The byte is
// unsigned with 0x80 the middle: the DAC's output rests there at power-on,
// so a board that is never written is silent. Reads of the address are not
// decoded by the DAC: they give the memory array's byte.
//
// The DAC holds its byte until the next write; the line's two samples are
// the bytes it holds at the middle and at the end of the line, so a program
// that writes faster than twice a line is heard at the console's rate.
#pragma once
#include <cstdint>

#include "CartridgeBus.h"
#include "SampleBuffer.h"

class Console;

class Covox final : public CartridgeDevice {
 public:
  explicit Covox(Console& console) : console(console) {}
  Covox(const Covox&) = delete;
  Covox& operator=(const Covox&) = delete;

  static constexpr uint16_t ADDRESS = 0x0430;
  static constexpr uint8_t MIDDLE = 0x80;

  // The frame's levels, the DAC's bytes, two a line (MIDDLE while silent).
  SampleBuffer samples = {};
  int32_t sample_position = 0;  // wraps at the console's region.state.tia_sample_count

  uint8_t level() const { return dac; }
  void clearSamples();

  BusRanges ranges() const override;
  uint8_t read(uint16_t address) override { return peek(address); }
  uint8_t peek(uint16_t address) const override;
  void write(uint16_t address, uint8_t value) override;
  void endLine(uint32_t maria_clocks, uint32_t count) override;
  uint8_t irqLines() const override { return 0; }
  void reset() override;
  // The COVX block: the DAC's byte and the frame's sample position.
  void describe(StateIo& io) override;

 private:
  Console& console;
  uint8_t dac = MIDDLE;
  uint8_t middle = MIDDLE;  // the byte held at the line's middle, once the processor passed it
  bool middle_taken = false;
};
