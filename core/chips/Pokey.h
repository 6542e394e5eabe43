// Pokey: the four extra sound channels of cartridges that carry one at 0x4000.
// Divide-by-N counters run from the 1.79 MHz chip clock (directly or through a
// 64 kHz or 15 kHz base), optionally joined in pairs; their events toggle a
// channel's output or sample a 4-bit, 5-bit-gated, 9-bit or 17-bit noise source.
// Time advances event by event, not clock by clock.
#pragma once
#include <cstdint>

#include "SampleBuffer.h"

constexpr int POKEY_CHANNELS = 4;
constexpr int POKEY_NOISE_TABLE_SIZE = 131071;
// Period and count of a channel whose level is constant: it produces no event
// for more than 20 minutes of chip time.
constexpr uint32_t POKEY_FROZEN_PERIOD = 2147483647u;

struct PokeyState {
  uint8_t audf[POKEY_CHANNELS] = {};  // AUDF1-AUDF4 as last written
  uint8_t audc[POKEY_CHANNELS] = {};  // AUDC1-AUDC4
  uint8_t audctl = 0;
  int32_t base_multiplier = 28;  // chip clocks per step of a base-clocked divider: 28 or 114
  int32_t noise_length = 131071;  // 131071, or 511 in 9-bit mode
  uint32_t channel_period[POKEY_CHANNELS] = {POKEY_FROZEN_PERIOD, POKEY_FROZEN_PERIOD,
                                             POKEY_FROZEN_PERIOD, POKEY_FROZEN_PERIOD};
  uint32_t channel_count[POKEY_CHANNELS] = {};  // chip clocks until the channel's next event
  uint8_t channel_bit[POKEY_CHANNELS] = {};     // 0 or 1
  uint8_t channel_level[POKEY_CHANNELS] = {};   // 0 or the channel's volume
  uint32_t sample_counter = 0;     // 24.8 fixed point: chip clocks until the next sample
  int32_t sample_period = 14554;   // 56 + 218/256 chip clocks per sample
  uint32_t elapsed_clocks = 0;     // chip clocks since the last channel event
  int32_t poly4_index = 0;
  int32_t poly5_index = 0;
  int32_t noise_index = 0;
};

namespace Pokey {

constexpr uint16_t FIRST_REGISTER = 0x4000;  // AUDF1, AUDC1, ... AUDF4, AUDC4
constexpr uint16_t AUDCTL = 0x4008;

extern PokeyState state;
extern uint8_t noise_table[POKEY_NOISE_TABLE_SIZE];  // each 0 or 1
extern SampleBuffer samples;
extern int32_t sample_position;  // wraps at Region::state.pokey_sample_count; reset leaves it

// Restores the power-on state and refills the noise table from rand().
void reset();
void clearSamples();

// Takes a write to 0x4000-0x4008; other addresses are ignored.
void writeRegister(uint16_t address, uint8_t value);

// Appends count samples of 4 x (sum of the channel levels) + 8.
void process(uint32_t count);

}  // namespace Pokey
