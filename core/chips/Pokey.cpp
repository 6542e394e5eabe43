#include "Pokey.h"

#include "Console.h"
#include "StateIo.h"

namespace {

constexpr uint32_t POLY4_LENGTH = 15;
constexpr uint32_t POLY5_LENGTH = 31;
constexpr uint8_t POLY4[POLY4_LENGTH] = {1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0};
constexpr uint8_t POKEY_POLY5[POLY5_LENGTH] = {0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 1,
                                               0, 1, 1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 1};

// The long polynomials' output, one bit a chip clock: x^17 + x^5 + 1 and
// x^9 + x^4 + 1 shift registers started from all ones. Built once, at start-up,
// so a reset costs nothing and the noise is the same on every run.
template <int N>
void fillPolynomial(uint8_t (&table)[N], int bits, int tap) {
  uint32_t shift = (1u << bits) - 1;
  for (uint8_t& bit : table) {
    bit = uint8_t(shift & 1);
    const uint32_t feedback = (shift ^ (shift >> tap)) & 1;
    shift = (shift >> 1) | (feedback << (bits - 1));
  }
}

struct NoiseTables {
  uint8_t poly17[POKEY_NOISE_TABLE_SIZE];
  uint8_t poly9[POKEY_NOISE9_TABLE_SIZE];

  NoiseTables() {
    fillPolynomial(poly17, 17, 5);
    fillPolynomial(poly9, 9, 4);
  }
};

// Built in place on first use, whichever start-up code asks first.
const NoiseTables& noiseTables() {
  static const NoiseTables tables;
  return tables;
}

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

// The timer interrupt of channel k (channels 1, 2 and 4 have one).
constexpr uint8_t TIMER_IRQ[POKEY_CHANNELS] = {0x01, 0x02, 0x00, 0x04};

// What the unused pins give: pots that never charge read 228 and leave their
// ALLPOT bits set, no key is down, the serial port is idle.
constexpr uint8_t POT_IDLE = 228;
constexpr uint8_t IDLE = 0xFF;

const uint8_t* const POLY17 = noiseTables().poly17;
const uint8_t* const POLY9 = noiseTables().poly9;

inline const uint8_t* noiseFor(const PokeyState& s) {
  return s.noise_length == POKEY_NOISE9_TABLE_SIZE ? POLY9 : POLY17;
}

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
  // A timer underflow raises its interrupt when enabled.
  if (s.irqen) s.irqst &= uint8_t(~(TIMER_IRQ[k] & s.irqen));

  const uint8_t control = s.audc[k];
  if ((control & NO_POLY5_GATE) || POKEY_POLY5[s.poly5_index]) {
    if (control & PURE_TONE)
      s.channel_bit[k] ^= 1;
    else if (control & POLY4_NOISE)
      s.channel_bit[k] = POLY4[s.poly4_index];
    else
      s.channel_bit[k] = noiseFor(s)[s.noise_index];
  }
  // A new volume is heard from the channel's next event on.
  s.channel_level[k] = s.channel_bit[k] ? control & VOLUME_MASK : 0;
}

// Recomputes the periods and levels of the channels in `updated` (bit k: channel k).
void updateChannels(PokeyState& s, uint8_t updated) {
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
    // A channel that is a running timer keeps its events whatever it sounds like.
    if (TIMER_IRQ[k] & s.irqen) continue;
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

// Moves the chip to its nearest event; returns the channel whose event came
// (channels win ties, a later channel over an earlier one), or -1 when the
// sample is strictly first and due now.
inline int advanceToNextEvent(PokeyState& s) {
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
  return event;
}

inline uint32_t takeSample(PokeyState& s) {
  s.sample_counter += uint32_t(s.sample_period);
  return s.channel_level[0] + s.channel_level[1] + s.channel_level[2] + s.channel_level[3];
}

// Runs the chip's events up to its next sample; returns the channels' sum there.
inline uint32_t nextSample(PokeyState& s) {
  for (int event; (event = advanceToNextEvent(s)) >= 0;) channelEvent(s, event);
  return takeSample(s);
}

// RANDOM: eight successive bits of the polynomial counter, the upper byte of
// its shift register; all ones while the chip is held in initialisation.
uint8_t randomByte(const PokeyState& s, uint32_t clocksAhead) {
  if (!(s.skctl & 0x03)) return 0xFF;
  const uint32_t length = uint32_t(s.noise_length);
  const uint8_t* noise = noiseFor(s);
  uint32_t index = (uint32_t(s.noise_index) + s.elapsed_clocks + clocksAhead) % length;
  uint8_t value = 0;
  for (int bit = 0; bit < 8; ++bit, index = index + 1 == length ? 0 : index + 1)
    value |= uint8_t(noise[index] << bit);
  return value;
}

}  // namespace

const uint8_t (&Pokey::noise_table)[POKEY_NOISE_TABLE_SIZE] = noiseTables().poly17;
const uint8_t (&Pokey::noise9_table)[POKEY_NOISE9_TABLE_SIZE] = noiseTables().poly9;

void Pokey::reset() {
  for (PokeyState& chip : chips) {
    chip = PokeyState{};
    chip.sample_period = console.region.state.pokey_sample_period;  // the chip clock of the console's system
  }
  chip_count = 1;
}

void Pokey::setChipCount(int count) { chip_count = count >= 2 ? 2 : 1; }

int Pokey::chipCount() const { return chip_count; }

void Pokey::clearSamples() {
  for (SampleBuffer& levels : chip_samples) levels.fill(0);
}

void Pokey::write(int chip, uint8_t offset, uint8_t value) {
  if (chip < 0 || chip >= POKEY_MAX_CHIPS) return;
  PokeyState& s = chips[chip];
  offset &= 0x0F;
  uint8_t updated = 0;  // bit k: channel k's period and level are recomputed
  if (offset == AUDCTL_OFFSET) {
    s.audctl = value;
    s.noise_length = (value & NOISE_9_BIT) ? POKEY_NOISE9_TABLE_SIZE : POKEY_NOISE_TABLE_SIZE;
    s.noise_index %= s.noise_length;
    s.base_multiplier = (value & BASE_15KHZ) ? 114 : 28;
    updated = 0x0F;
  } else if (offset == IRQEN_OFFSET) {
    s.irqen = value;
    // Clearing an enable bit clears its request.
    s.irqst |= uint8_t(~value);
    // A held (silent) channel whose timer becomes wanted counts a whole
    // period from here: its phase was not kept while it was held.
    for (int k = 0; k < POKEY_CHANNELS; ++k) {
      if (!(TIMER_IRQ[k] & value) || s.channel_period[k] != POKEY_FROZEN_PERIOD) continue;
      s.channel_period[k] = s.channel_count[k] = channelPeriod(s, k);
    }
    updated = 0x0F;
  } else if (offset == SKCTL_OFFSET) {
    s.skctl = value;
    return;
  } else if (offset > AUDCTL_OFFSET) {
    return;  // STIMER, SKRES, POTGO, SEROUT: nothing here depends on them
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
  updateChannels(s, updated);
}

uint8_t Pokey::read(int chip, uint8_t offset, uint32_t clocksAhead) const {
  if (chip < 0 || chip >= POKEY_MAX_CHIPS) return IDLE;
  const PokeyState& s = chips[chip];
  offset &= 0x0F;
  if (offset < AUDCTL_OFFSET) return POT_IDLE;
  switch (offset) {
    case RANDOM_OFFSET: return randomByte(s, clocksAhead);
    case IRQEN_OFFSET: return s.irqst;
    default: return IDLE;  // ALLPOT, KBCODE, SERIN, SKSTAT and the two unused addresses
  }
}

void Pokey::writeRegister(uint16_t address, uint8_t value) {
  if (address < FIRST_REGISTER || address > FIRST_REGISTER + 0x0F) return;
  write(0, uint8_t(address - FIRST_REGISTER), value);
}

bool Pokey::irqPending() const {
  for (int chip = 0; chip < chip_count; ++chip)
    if (uint8_t(~chips[chip].irqst) & chips[chip].irqen) return true;
  return false;
}

void Pokey::process(uint32_t count) {
  int32_t position = sample_position;
  const int32_t wrap = console.region.state.pokey_sample_count;
  if (chip_count == 1) {
    PokeyState s = state;
    while (count > 0) {
      const int event = advanceToNextEvent(s);
      if (event >= 0) {
        channelEvent(s, event);
        continue;
      }
      chip_samples[0][position] = uint8_t(4 * takeSample(s) + 8);
      if (++position >= wrap) position = 0;
      --count;
    }
    state = s;
  } else {
    for (; count > 0; --count) {
      chip_samples[0][position] = uint8_t(4 * nextSample(chips[0]) + 8);
      chip_samples[1][position] = uint8_t(4 * nextSample(chips[1]) + 8);
      if (++position >= wrap) position = 0;
    }
  }
  sample_position = position;
}

// ---- The bus side.

void Pokey::setLocations(uint8_t bits) {
  locations = Locations{};
  int8_t next = 0;
  // The first chip is wherever a lone POKEY sits; 0x0440 is second only beside 0x0450.
  if (bits & CART_POKEY_AT_4000) locations.at_4000 = next++;
  if (bits & CART_POKEY_AT_0450) locations.at_0450 = next++;
  if (bits & CART_POKEY_AT_0800) locations.at_0800 = next++;
  if ((bits & CART_POKEY_AT_0440) && next < 2) locations.at_0440 = next++;
  setChipCount(bits == (CART_POKEY_AT_0440 | CART_POKEY_AT_0450) ? 2 : 1);
}

BusRanges Pokey::ranges() const {
  BusRanges ranges;
  if (locations.at_4000 >= 0) ranges.add(0x4000, 0x7FFF);
  if (locations.at_0440 >= 0) ranges.add(0x0440, 0x044F);
  if (locations.at_0450 >= 0) ranges.add(0x0450, 0x045F);
  if (locations.at_0800 >= 0) ranges.add(0x0800, 0x080F);
  return ranges;
}

int Pokey::chipAt(uint16_t address) const {
  if ((address & 0xC000) == 0x4000) return locations.at_4000;
  if ((address & 0xFFF0) == 0x0440) return locations.at_0440;
  if ((address & 0xFFF0) == 0x0450) return locations.at_0450;
  if ((address & 0xFFF0) == 0x0800) return locations.at_0800;
  return -1;
}

// The chip time since the last sound step, which comes at the end of each
// line, is the processor cycles of the line so far: the chip runs from the
// processor's clock.
uint8_t Pokey::read(uint16_t address) { return peek(address); }

// No register of the chip changes when it is read.
uint8_t Pokey::peek(uint16_t address) const {
  const uint32_t clocks_ahead = console.state.cycle_counter / Console::CLOCKS_PER_CYCLE;
  return read(chipAt(address), uint8_t(address & 0x0F), clocks_ahead);
}

void Pokey::write(uint16_t address, uint8_t value) { write(chipAt(address), uint8_t(address & 0x0F), value); }

void Pokey::endLine(uint32_t, uint32_t count) { process(count); }

uint8_t Pokey::irqLines() const {
  uint8_t lines = 0;
  for (int chip = 0; chip < chip_count; ++chip)
    if (uint8_t(~chips[chip].irqst) & chips[chip].irqen) lines |= uint8_t(1 << chip);
  return lines;
}

// The POKY block of a save state: the sounding chip count, both chips whole,
// then the frame's sample position.
void Pokey::describe(StateIo& io) {
  uint8_t count = uint8_t(chip_count);
  io.u8(count, POKEY_MAX_CHIPS);
  if (io.loading()) setChipCount(count);
  for (PokeyState& s : chips) {
    io.bytes(s.audf, POKEY_CHANNELS);
    io.bytes(s.audc, POKEY_CHANNELS);
    io.u8(s.audctl);
    io.u8(s.skctl);
    io.u8(s.irqen);
    io.u8(s.irqst);
    io.i32(s.base_multiplier, 28, 114);
    io.i32(s.noise_length, POKEY_NOISE9_TABLE_SIZE, POKEY_NOISE_TABLE_SIZE);
    for (uint32_t& period : s.channel_period) io.u32(period, 1);
    for (uint32_t& count_left : s.channel_count) io.u32(count_left);
    for (uint8_t& bit : s.channel_bit) io.u8(bit, 1);
    for (uint8_t& level : s.channel_level) io.u8(level, VOLUME_MASK);
    io.u32(s.sample_counter);
    io.i32(s.sample_period, 1);
    io.u32(s.elapsed_clocks);
    io.i32(s.poly4_index, 0, int32_t(POLY4_LENGTH) - 1);
    io.i32(s.poly5_index, 0, int32_t(POLY5_LENGTH) - 1);
    io.i32(s.noise_index, 0, POKEY_NOISE_TABLE_SIZE - 1);
    io.require((s.base_multiplier == 28 || s.base_multiplier == 114) &&
               (s.noise_length == POKEY_NOISE9_TABLE_SIZE || s.noise_length == POKEY_NOISE_TABLE_SIZE) &&
               s.noise_index < s.noise_length);
    // A channel counts down its divider as AUDCTL and AUDF set it, or is held
    // (silent or too fast to hear) with no events; a count never exceeds its
    // period, and the next sample is at most one sample period away. The
    // sample period is the chip clock of one of the two systems (the system
    // block, loaded after, says which). Anything else is a state no console
    // reaches, and one with a tiny period and a distant sample would spend
    // billions of events before the next sample.
    if (io.loading() && io.ok()) {
      bool reachable = (s.sample_period == Region::pokeySamplePeriod(TvSystem::Ntsc) ||
                        s.sample_period == Region::pokeySamplePeriod(TvSystem::Pal)) &&
                       s.sample_counter < uint32_t(s.sample_period) + 256;
      for (int k = 0; k < POKEY_CHANNELS; ++k)
        reachable =
            reachable &&
            (s.channel_period[k] == channelPeriod(s, k) || s.channel_period[k] == POKEY_FROZEN_PERIOD) &&
            s.channel_count[k] <= s.channel_period[k];
      io.require(reachable);
    }
  }
  io.i32(sample_position, 0, SAMPLE_BUFFER_SIZE - 1);
}
