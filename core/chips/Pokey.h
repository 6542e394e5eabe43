// Pokey: the four extra sound channels of cartridges that carry the chip,
// one or two of them. Divide-by-N counters run from the 1.79 MHz chip clock
// (directly or through a 64 kHz or 15 kHz base), optionally joined in pairs;
// their events toggle a channel's output or sample a 4-bit, 5-bit-gated,
// 9-bit or 17-bit polynomial. Time advances event by event, not clock by clock.
// Reads give what the chip returns: RANDOM from the polynomial counters, the
// interrupt status of the timers, and idle values for the unused pins.
// On the console's bus the chips are one cartridge device: their registers
// repeat every 16 bytes of each location the board decodes.
#pragma once
#include <cstdint>

#include "CartridgeBus.h"
#include "SampleBuffer.h"

constexpr int POKEY_CHANNELS = 4;
constexpr int POKEY_MAX_CHIPS = 2;
constexpr int POKEY_NOISE_TABLE_SIZE = 131071;  // one period of the 17-bit polynomial
constexpr int POKEY_NOISE9_TABLE_SIZE = 511;    // one period of the 9-bit polynomial
// Period and count of a channel whose level is constant: it produces no event
// for more than 20 minutes of chip time.
constexpr uint32_t POKEY_FROZEN_PERIOD = 2147483647u;

struct PokeyState {
  uint8_t audf[POKEY_CHANNELS] = {};  // AUDF1-AUDF4 as last written
  uint8_t audc[POKEY_CHANNELS] = {};  // AUDC1-AUDC4
  uint8_t audctl = 0;
  uint8_t skctl = 3;              // bits 1-0 clear: the chip is held in its initialisation state
  uint8_t irqen = 0;              // timer interrupts enabled: bit 0 timer 1, bit 1 timer 2, bit 2 timer 4
  uint8_t irqst = 0xFF;           // a bit reads 0 while its interrupt is pending
  int32_t base_multiplier = 28;   // chip clocks per step of a base-clocked divider: 28 or 114
  int32_t noise_length = 131071;  // 131071, or 511 in 9-bit mode
  uint32_t channel_period[POKEY_CHANNELS] = {POKEY_FROZEN_PERIOD, POKEY_FROZEN_PERIOD, POKEY_FROZEN_PERIOD,
                                             POKEY_FROZEN_PERIOD};
  uint32_t channel_count[POKEY_CHANNELS] = {};  // chip clocks until the channel's next event
  uint8_t channel_bit[POKEY_CHANNELS] = {};     // 0 or 1
  uint8_t channel_level[POKEY_CHANNELS] = {};   // 0 or the channel's volume
  uint32_t sample_counter = 0;                  // 24.8 fixed point: chip clocks until the next sample
  int32_t sample_period = 14554;                // 56 + 218/256 chip clocks per sample
  uint32_t elapsed_clocks = 0;                  // chip clocks since the last channel event
  int32_t poly4_index = 0;
  int32_t poly5_index = 0;
  int32_t noise_index = 0;
};

class Console;

class Pokey final : public CartridgeDevice {
 public:
  explicit Pokey(Console& console) : console(console) {}
  Pokey(const Pokey&) = delete;
  Pokey& operator=(const Pokey&) = delete;

  // Register offsets from the chip's base address.
  static constexpr uint8_t AUDCTL_OFFSET = 0x08;  // write AUDCTL, read ALLPOT
  static constexpr uint8_t STIMER_OFFSET = 0x09;  // write STIMER, read KBCODE
  static constexpr uint8_t RANDOM_OFFSET = 0x0A;  // write SKRES, read RANDOM
  static constexpr uint8_t IRQEN_OFFSET = 0x0E;   // write IRQEN, read IRQST
  static constexpr uint8_t SKCTL_OFFSET = 0x0F;   // write SKCTL, read SKSTAT

  // The classic location's addresses, as the older interface takes them.
  static constexpr uint16_t FIRST_REGISTER = 0x4000;  // AUDF1, AUDC1, ... AUDF4, AUDC4
  static constexpr uint16_t AUDCTL = 0x4008;

  // chips[0] is the first POKEY (0x4000, 0x0450 or 0x0800), chips[1] the one at
  // 0x0440 beside a POKEY at 0x0450. state is chips[0].
  PokeyState chips[POKEY_MAX_CHIPS];
  PokeyState& state = chips[0];
  static const uint8_t (&noise_table)[POKEY_NOISE_TABLE_SIZE];    // 17-bit polynomial output, each 0 or 1
  static const uint8_t (&noise9_table)[POKEY_NOISE9_TABLE_SIZE];  // 9-bit polynomial output
  // Each chip's levels of the frame, 4 x (the sum of its channel levels) + 8:
  // 8 while silent, 248 with every channel at full volume. chip_samples[1]
  // is filled only while two chips sound; the mixer adds each chip as a
  // chip of its own, as two chips on one board add on the audio line.
  SampleBuffer chip_samples[POKEY_MAX_CHIPS];
  SampleBuffer& samples = chip_samples[0];
  int32_t sample_position = 0;  // wraps at the console's region.state.pokey_sample_count; reset leaves it

  // Restores the power-on state of both chips; one chip sounds until setChipCount says two.
  void reset() override;
  // Where the board decodes the chips (CART_POKEY_AT_* bits): the first chip
  // at 0x4000-0x7FFF, 0x0450 or 0x0800, the second at 0x0440 when 0x0450
  // holds the first, else a lone chip at 0x0440. Two chips sound only beside
  // each other at 0x0450 and 0x0440. Takes effect on the bus when plugged.
  void setLocations(uint8_t locations);
  void setChipCount(int count);
  int chipCount() const;
  void clearSamples();

  // A write to register offset & 0x0F of chip `chip`.
  void write(int chip, uint8_t offset, uint8_t value);
  // A read of register offset & 0x0F; clocksAhead is the chip time since the
  // last process call, so RANDOM moves on within a line.
  uint8_t read(int chip, uint8_t offset, uint32_t clocksAhead = 0) const;
  // Takes a write to 0x4000-0x400F for the first chip; other addresses are ignored.
  void writeRegister(uint16_t address, uint8_t value);

  // True while an enabled timer interrupt of any sounding chip is pending.
  bool irqPending() const;

  // ---- The bus side: addresses are the console's.
  BusRanges ranges() const override;
  uint8_t read(uint16_t address) override;
  uint8_t peek(uint16_t address) const override;
  void write(uint16_t address, uint8_t value) override;
  // Appends the line's count samples; the chips' own time follows from
  // their sample period, a fixed share of the line.
  void endLine(uint32_t maria_clocks, uint32_t count) override;
  // Bit 0: the first chip's timer interrupt is pending and enabled, bit 1 the
  // second's (as the header's CART_IRQ_POKEY1 and CART_IRQ_POKEY2 name them).
  uint8_t irqLines() const override;
  void describe(StateIo& io) override;

  // Appends count samples of each sounding chip to its chip_samples.
  void process(uint32_t count);

 private:
  // The chip at a console address, or -1.
  int chipAt(uint16_t address) const;

  Console& console;
  int chip_count = 1;  // the chips that sound: 1 or 2
  // Where each chip answers: the chip's number, or -1.
  struct Locations {
    int8_t at_4000 = -1;
    int8_t at_0440 = -1;
    int8_t at_0450 = -1;
    int8_t at_0800 = -1;
  };
  Locations locations;
};
