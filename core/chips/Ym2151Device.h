// Ym2151Device: the YM2151 on the cartridge bus, at 0x0460 (the register
// number) and 0x0461 (the data), either read for the status. The chip runs
// from the console's crystal, at half Maria's clock: 3.579545 MHz on an NTSC
// console. A PAL console's crystal gives 3.546894 MHz, and the chip, wired to
// the same clock line, runs that much slower there (its notes about 1 %
// flat, its timers about 1 % longer), as every other chip of the console
// does; 228 chip clocks a line on either system.
//
// The chip is caught up to the processor's place in the line before every
// access, so a sound driver's wait on the busy flag ends after the chip's 64
// clocks, not at the line's end. Each line's 3 or 4 samples become the
// line's two, in step with the TIA's.
//
// Between accesses nothing outside the chip sees it change, so the lines it
// is not accessed in are run together: at the next access, at the frame's
// last line, and at every line while a timer may interrupt (the IRQ line is
// looked at each line) or a trace hook watches. A run of many lines costs
// far less than a few samples at a time, and the chip makes the same samples
// either way; each line's are still taken as that line's.
#pragma once
#include <cstdint>

#include "CartridgeBus.h"
#include "SampleBuffer.h"
#include "Ym2151.h"

class Console;

class Ym2151Device final : public CartridgeDevice {
 public:
  explicit Ym2151Device(Console& console) : console(console) {}
  Ym2151Device(const Ym2151Device&) = delete;
  Ym2151Device& operator=(const Ym2151Device&) = delete;

  // Chip clocks in one scanline: Maria's 456 halved.
  static constexpr uint32_t CLOCKS_PER_LINE = 228;

  Ym2151 chip;
  // The frame's samples, the chip's folded output (-32768..32767, 0 silent),
  // two a line; the mixer weighs them beside the TIA's and the POKEY's.
  int16_t samples[SAMPLE_BUFFER_SIZE] = {};
  int32_t sample_position = 0;  // wraps at the console's region.state.tia_sample_count

  void clearSamples();

  // ---- The bus side.
  BusRanges ranges() const override;
  uint8_t read(uint16_t address) override;
  // The status as of the last catch-up (up to the frame's last line, when
  // lines run together): a debugger's look changes no time.
  uint8_t peek(uint16_t address) const override;
  void write(uint16_t address, uint8_t value) override;
  void endLine(uint32_t maria_clocks, uint32_t count) override;
  // Bit 0: a timer's flag is set with its interrupt enabled (CART_IRQ_YM2151
  // says whether the board wires it to the processor).
  uint8_t irqLines() const override { return chip.irqLine() ? 1 : 0; }
  void reset() override;
  // The YM block: the chip whole, the line's chip time already run and the
  // frame's sample position.
  void describe(StateIo& io) override;

 private:
  // Runs the chip to the processor's present clock in the line.
  void catchUp();
  // Runs the lines ended but not yet run and takes each one's samples.
  void runDeferred();

  // More lines than a PAL frame's 313, so a frame's run together.
  static constexpr int DEFERRED_LINES_MAX = 320;

  Console& console;
  uint32_t line_clocks = 0;  // chip clocks of the present line run already
  // The lines ended and not yet run: the chip clocks from the first one's
  // start to each one's end, and the samples each gives the frame.
  int deferred_lines = 0;
  uint32_t deferred_end[DEFERRED_LINES_MAX] = {};
  uint8_t deferred_wanted[DEFERRED_LINES_MAX] = {};
};
