#include "Pokey.h"

#include <cstdlib>

#include "Region.h"

namespace Pokey {

PokeyState state;
uint8_t noise_table[POKEY_NOISE_TABLE_SIZE];
SampleBuffer samples;
int32_t sample_position = 0;

namespace {

constexpr uint32_t POLY4_LENGTH = 15;
constexpr uint32_t POLY5_LENGTH = 31;
constexpr uint8_t POLY4[POLY4_LENGTH] = {1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0};
constexpr uint8_t POKEY_POLY5[POLY5_LENGTH] = {0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 1,
                                               0, 1, 1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 1};

// AUDCx bits.
constexpr uint8_t NO_POLY5_GATE = 0x80;
constexpr uint8_t POLY4_NOISE = 0x40;
constexpr uint8_t PURE_TONE = 0x20;
constexpr uint8_t VOLUME_ONLY = 0x10;
constexpr uint8_t VOLUME_MASK = 0x0F;

// AUDCTL bits.
constexpr uint8_t NOISE_9_BIT = 0x80;
constexpr uint8_t CHANNEL1_FAST = 0x40;
constexpr uint8_t CHANNEL3_FAST = 0x20;
constexpr uint8_t JOIN_1_2 = 0x10;
constexpr uint8_t JOIN_3_4 = 0x08;
constexpr uint8_t BASE_15KHZ = 0x01;

// Divider of channel k (0-3) in chip clocks. A pair is joined into the upper
// channel; a channel clocked at 1.79 MHz adds the chip's reload delay.
uint32_t channelPeriod(const PokeyState& s, int k) {
  const uint32_t base = uint32_t(s.base_multiplier);
  const bool odd = k & 1;  // channels 2 and 4
  const uint8_t fast = k < 2 ? CHANNEL1_FAST : CHANNEL3_FAST;
  const uint8_t join = k < 2 ? JOIN_1_2 : JOIN_3_4;
  if (!odd) return (s.audctl & fast) ? s.audf[k] + 4u : (s.audf[k] + 1u) * base;
  if (!(s.audctl & join)) return (s.audf[k] + 1u) * base;
  const uint32_t divider = s.audf[k] * 256u + s.audf[k - 1];
  return (s.audctl & fast) ? divider + 7 : (divider + 1) * base;
}

void channelEvent(PokeyState& s, int k) {
  s.channel_count[k] += s.channel_period[k];
  // The tables step once per chip clock for all channels; the steps since the
  // last event are applied here rather than at every sample.
  s.noise_index = int32_t((uint32_t(s.noise_index) + s.elapsed_clocks) % uint32_t(s.noise_length));
  s.poly5_index = int32_t((uint32_t(s.poly5_index) + s.elapsed_clocks) % POLY5_LENGTH);
  s.poly4_index = int32_t((uint32_t(s.poly4_index) + s.elapsed_clocks) % POLY4_LENGTH);
  s.elapsed_clocks = 0;

  const uint8_t control = s.audc[k];
  if ((control & NO_POLY5_GATE) || POKEY_POLY5[s.poly5_index]) {
    if (control & PURE_TONE)
      s.channel_bit[k] ^= 1;
    else if (control & POLY4_NOISE)
      s.channel_bit[k] = POLY4[s.poly4_index];
    else
      s.channel_bit[k] = noise_table[s.noise_index];
  }
  // A new volume is heard from the channel's next event on.
  s.channel_level[k] = s.channel_bit[k] ? control & VOLUME_MASK : 0;
}

}  // namespace

void reset() {
  state = PokeyState{};
  state.sample_period = Region::state.pokey_sample_period;  // the chip clock of the console's system
  // Never seeded, so the noise differs from one reset to the next.
  for (uint8_t& bit : noise_table) bit = uint8_t(std::rand() & 1);
}

void clearSamples() { samples.fill(0); }

void writeRegister(uint16_t address, uint8_t value) {
  if (address < FIRST_REGISTER || address > AUDCTL) return;
  PokeyState& s = state;
  const int offset = address - FIRST_REGISTER;
  uint8_t updated = 0;  // bit k: channel k's period and level are recomputed
  if (address == AUDCTL) {
    s.audctl = value;
    s.noise_length = (value & NOISE_9_BIT) ? 511 : 131071;
    s.base_multiplier = (value & BASE_15KHZ) ? 114 : 28;
    updated = 0x0F;
  } else if (offset & 1) {
    s.audc[offset >> 1] = value;
    updated = uint8_t(1 << (offset >> 1));
  } else {
    const int k = offset >> 1;
    s.audf[k] = value;
    updated = uint8_t(1 << k);
    // The low half of a joined pair changes the upper channel's divider too.
    if (k == 0 && (s.audctl & JOIN_1_2)) updated |= 0x02;
    if (k == 2 && (s.audctl & JOIN_3_4)) updated |= 0x08;
  }

  for (int k = 0; k < POKEY_CHANNELS; ++k) {
    if (!(updated & (1 << k))) continue;
    const uint32_t period = channelPeriod(s, k);
    if (period == s.channel_period[k]) continue;
    s.channel_period[k] = period;
    // A shorter period cuts the running count; a longer one lets it finish.
    if (period < s.channel_count[k]) s.channel_count[k] = k == 0 ? 0 : period;
  }

  const uint32_t fastest = uint32_t(s.sample_period) >> 8;
  for (int k = 0; k < POKEY_CHANNELS; ++k) {
    if (!(updated & (1 << k))) continue;
    const uint8_t volume = s.audc[k] & VOLUME_MASK;
    // A constant level, a silent channel, or one changing faster than samples
    // are taken: hold the level and produce no events.
    if ((s.audc[k] & VOLUME_ONLY) || volume == 0 || s.channel_period[k] < fastest) {
      s.channel_level[k] = volume;
      s.channel_period[k] = POKEY_FROZEN_PERIOD;
      s.channel_count[k] = POKEY_FROZEN_PERIOD;
    }
  }
}

void process(uint32_t count) {
  PokeyState s = state;
  int32_t position = sample_position;
  const int32_t wrap = Region::state.pokey_sample_count;
  uint32_t remaining = count;
  while (remaining > 0) {
    // The nearest event: channels win ties, a later channel over an earlier
    // one; the sample goes only when it is strictly first.
    uint32_t m = s.sample_counter >> 8;
    int event = -1;
    for (int k = 0; k < POKEY_CHANNELS; ++k) {
      if (s.channel_count[k] <= m) {
        m = s.channel_count[k];
        event = k;
      }
    }
    for (uint32_t& channel_count : s.channel_count) channel_count -= m;
    s.sample_counter -= m << 8;
    s.elapsed_clocks += m;

    if (event >= 0) {
      channelEvent(s, event);
      continue;
    }
    const uint32_t sum = s.channel_level[0] + s.channel_level[1] + s.channel_level[2] + s.channel_level[3];
    samples[position] = uint8_t(4 * sum + 8);
    if (++position >= wrap) position = 0;
    s.sample_counter += uint32_t(s.sample_period);
    --remaining;
  }
  state = s;
  sample_position = position;
}

}  // namespace Pokey
