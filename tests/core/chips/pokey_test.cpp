#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Pokey.h"
#include "Region.h"
#include "TestSupport.h"

namespace {

using Samples = std::vector<int>;
using test::console;

constexpr uint16_t AUDF1 = 0x4000, AUDC1 = 0x4001, AUDF2 = 0x4002, AUDC2 = 0x4003, AUDF3 = 0x4004,
                   AUDC3 = 0x4005, AUDF4 = 0x4006, AUDC4 = 0x4007, AUDCTL = 0x4008;
// A frozen channel carries this huge period, and its count still runs down from it, so 56 clocks
// after an event it reads FROZEN - 56.
constexpr uint32_t FROZEN = 2147483647u;

struct Write {
  uint16_t address;
  uint8_t value;
};

class PokeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console().region.reset();
    console().pokey.reset();
    console().pokey.clearSamples();
    console().pokey.sample_position = 0;
  }

  static void write(const std::vector<Write>& writes) {
    for (const Write& w : writes) console().pokey.writeRegister(w.address, w.value);
  }

  // Produces count samples two at a time, as the frame loop does.
  static Samples run(int count) {
    Samples out;
    for (int i = 0; i < count; i += 2) {
      int32_t position = console().pokey.sample_position;
      console().pokey.process(2);
      out.push_back(console().pokey.samples[position]);
      out.push_back(console().pokey.samples[position + 1]);
    }
    out.resize(count);
    return out;
  }
};

const int POLY4[15] = {1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0};
const int POKEY_POLY5[31] = {0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 1,
                             0, 1, 1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 1};

// Clock-by-clock model of channel 1 alone, started at reset: its events fall
// at multiples of the period, the tables step once per chip clock from 0, and
// sample j is taken at clock floor(j x 14554 / 256), after any event of that clock.
Samples referenceChannel1(uint8_t audc, uint32_t period, uint32_t noiseLength, int count) {
  Samples out;
  int bit = 0;
  uint64_t next_event = 0;
  for (int j = 0; j < count; ++j) {
    const uint64_t clock = uint64_t(j) * 14554 / 256;
    for (; next_event <= clock; next_event += period) {
      const uint64_t t = next_event;
      if (!(audc & 0x80) && !POKEY_POLY5[t % 31]) continue;
      if (audc & 0x20)
        bit ^= 1;
      else if (audc & 0x40)
        bit = POLY4[t % 15];
      else
        bit = noiseLength == 511 ? Pokey::noise9_table[t % 511] : Pokey::noise_table[t % noiseLength];
    }
    out.push_back(4 * (bit ? audc & 0x0F : 0) + 8);
  }
  return out;
}

TEST_F(PokeyTest, ResetState) {
  console().pokey.sample_position = 10;
  console().pokey.samples[3] = 99;
  write({{AUDCTL, 0x81}, {AUDC1, 0xAF}, {AUDF1, 9}});
  console().pokey.reset();
  const PokeyState& s = console().pokey.state;
  EXPECT_EQ(console().pokey.sample_position, 10) << "reset must leave the sample position";
  EXPECT_EQ(console().pokey.samples[3], 99) << "reset must leave the samples";
  EXPECT_EQ(s.base_multiplier, 28);
  EXPECT_EQ(s.noise_length, 131071);
  EXPECT_EQ(s.sample_period, 14554);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(s.channel_period[k], FROZEN) << k;
    EXPECT_EQ(s.channel_count[k], 0u) << k;
    EXPECT_EQ(s.channel_level[k], 0) << k;
    EXPECT_EQ(s.audc[k] | s.audf[k], 0) << k;
  }
}

TEST_F(PokeyTest, SilentAfterResetAndTheFractionCarries) {
  EXPECT_EQ(run(2), (Samples{8, 8}));
  const PokeyState& s = console().pokey.state;
  // Every channel had its event at clock 0, then the samples at 0 and 56.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(s.channel_count[k], FROZEN - 56) << k;
  EXPECT_EQ(s.sample_counter, 2u * 14554 - 56 * 256);
  EXPECT_EQ(s.elapsed_clocks, 56u);
}

TEST_F(PokeyTest, FrozenChannelsHoldAConstantLevel) {
  struct Case {
    const char* name;
    std::vector<Write> writes;
    int sample;
  };
  const Case cases[] = {
      {"period 28 is faster than the samples", {{AUDC1, 0xAF}, {AUDF1, 0}, {AUDCTL, 0}}, 68},
      {"period 55 at 1.79 MHz", {{AUDCTL, 0x40}, {AUDF1, 51}, {AUDC1, 0xA5}}, 28},
      {"volume only", {{AUDF1, 9}, {AUDC1, 0x1F}}, 68},
      {"volume only ignores the other bits", {{AUDF2, 9}, {AUDC2, 0xF3}}, 20},
      {"volume 0", {{AUDF3, 9}, {AUDC3, 0xA0}}, 8},
      {"all four at full volume", {{AUDC1, 0x1F}, {AUDC2, 0x1F}, {AUDC3, 0x1F}, {AUDC4, 0x1F}}, 248},
  };
  for (const Case& c : cases) {
    SetUp();
    write(c.writes);
    const Samples s = run(1000);
    EXPECT_EQ(s, Samples(1000, c.sample)) << c.name;
    for (int k = 0; k < 4; ++k) {
      if (console().pokey.state.audc[k]) {
        EXPECT_EQ(console().pokey.state.channel_period[k], FROZEN) << c.name << " " << k;
      }
    }
  }
}

TEST_F(PokeyTest, VolumeZeroNeverChangesTheOutput) {
  for (int control = 0x00; control <= 0xF0; control += 0x10) {
    for (uint8_t divider : {0, 9, 255}) {
      SetUp();
      write({{AUDCTL, 0x40},
             {AUDF1, divider},
             {AUDC1, uint8_t(control)},
             {AUDF2, divider},
             {AUDC2, uint8_t(control)}});
      EXPECT_EQ(run(600), Samples(600, 8)) << std::hex << control << " " << int(divider);
    }
  }
}

TEST_F(PokeyTest, ChannelPeriods) {
  struct Case {
    uint8_t audctl;
    uint8_t audf[4];
    uint32_t period[4];
  };
  const Case cases[] = {
      {0x00, {9, 0, 1, 255}, {280, FROZEN, 56, 7168}},
      {0x01, {9, 0x12, 0, 255}, {1140, 2166, 114, 29184}},     // 15 kHz base
      {0x50, {0x34, 0x12, 0, 0}, {56, 4667, FROZEN, FROZEN}},  // 1+2 joined at 1.79 MHz
      {0x10, {0x34, 0x12, 3, 3}, {1484, 130508, 112, 112}},    // 1+2 joined, 64 kHz
      {0x40, {0x33, 2, 2, 2}, {FROZEN, 84, 84, 84}},           // 55 clocks: too fast
      {0x28, {0, 0, 0x56, 0x01}, {FROZEN, FROZEN, 90, 349}},   // 3+4 joined at 1.79 MHz
      {0x09, {1, 1, 0, 1}, {228, 228, 114, 29298}},            // 3+4 joined, 15 kHz
      {0x08, {2, 2, 0xFF, 0xFF}, {84, 84, 7168, 1835008}},
      {0x78, {0x10, 0x01, 0x20, 0x01}, {FROZEN, 279, FROZEN, 295}},
  };
  for (const Case& c : cases) {
    // Control last, and control first with the high halves written before
    // the low ones, so a low write must recompute its joined partner.
    for (int order = 0; order < 2; ++order) {
      SetUp();
      std::vector<Write> dividers = {
          {AUDF1, c.audf[0]}, {AUDF2, c.audf[1]}, {AUDF3, c.audf[2]}, {AUDF4, c.audf[3]}};
      const std::vector<Write> controls = {{AUDC1, 0xA8}, {AUDC2, 0xA8}, {AUDC3, 0xA8}, {AUDC4, 0xA8}};
      if (order == 0) {
        write(dividers);
        write(controls);
        write({{AUDCTL, c.audctl}});
      } else {
        write({{AUDCTL, c.audctl}});
        write(controls);
        write({dividers[3], dividers[2], dividers[1], dividers[0]});
      }
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(console().pokey.state.channel_period[k], c.period[k])
            << "AUDCTL " << std::hex << int(c.audctl) << " order " << order << " channel " << k + 1;
    }
  }
}

TEST_F(PokeyTest, ControlSelectsNoiseLengthAndBase) {
  write({{AUDCTL, 0x81}});
  EXPECT_EQ(console().pokey.state.noise_length, 511);
  EXPECT_EQ(console().pokey.state.base_multiplier, 114);
  write({{AUDCTL, 0x06}});  // bits 2 and 1 are stored only
  EXPECT_EQ(console().pokey.state.audctl, 0x06);
  EXPECT_EQ(console().pokey.state.noise_length, 131071);
  EXPECT_EQ(console().pokey.state.base_multiplier, 28);
  for (uint16_t address : {0x3FFF, 0x4009, 0x400F}) console().pokey.writeRegister(address, 0xFF);
  EXPECT_EQ(console().pokey.state.audctl, 0x06);
  EXPECT_EQ(console().pokey.state.audf[0] | console().pokey.state.audc[3], 0);
}

// A pure tone of period 280 flips every 280 clocks; samples come every 56.85,
// so the output alternates between 8 and 40 in runs of four or five.
TEST_F(PokeyTest, PureToneRunsOfEightAndForty) {
  write({{AUDC1, 0xA8}, {AUDF1, 9}, {AUDCTL, 0}});
  const Samples s = run(SAMPLES_PER_FRAME);
  EXPECT_EQ(s.front(), 40) << "the first event comes before the first sample";
  // The first run is whole, since it opens with the event at clock 0: samples at clocks 0, 56,
  // 113, 170 and 227 read 40, and the one at 284 follows the flip at 280.
  std::vector<int> runs = {1};
  for (size_t i = 1; i < s.size(); ++i) {
    ASSERT_TRUE(s[i] == 8 || s[i] == 40) << i;
    if (s[i] == s[i - 1])
      ++runs.back();
    else
      runs.push_back(1);
  }
  runs.pop_back();  // the last run is cut by the end of the frame
  for (size_t i = 0; i < runs.size(); ++i) EXPECT_TRUE(runs[i] == 4 || runs[i] == 5) << i << ": " << runs[i];
  int samples_in_runs = 0;
  for (int r : runs) samples_in_runs += r;
  // 280 / 56.85 = 4.925: about 7.5% of the runs are four long.
  EXPECT_NEAR(double(samples_in_runs) / runs.size(), 4.925, 0.02);
}

TEST_F(PokeyTest, OneChannelMatchesAClockByClockModel) {
  struct Case {
    const char* name;
    uint8_t audctl, audf, audc;
    uint32_t period, noise_length;
  };
  const Case cases[] = {
      {"pure tone", 0x00, 9, 0xA8, 280, 131071},
      {"pure tone on every sample's clock: events win ties", 0x40, 52, 0xA8, 56, 131071},
      {"pure tone gated by the 5-bit polynomial", 0x00, 9, 0x28, 280, 131071},
      {"4-bit noise", 0x00, 2, 0xC8, 84, 131071},
      {"4-bit noise, 15 kHz base", 0x01, 0, 0xC8, 114, 131071},
      {"17-bit noise", 0x40, 60, 0x8F, 64, 131071},
      {"9-bit noise", 0xC0, 60, 0x8F, 64, 511},
      {"9-bit noise gated", 0xC0, 60, 0x0F, 64, 511},
  };
  for (const Case& c : cases) {
    SetUp();
    write({{AUDCTL, c.audctl}, {AUDF1, c.audf}, {AUDC1, c.audc}});
    ASSERT_EQ(console().pokey.state.channel_period[0], c.period) << c.name;
    const Samples s = run(2000);
    const Samples expected = referenceChannel1(c.audc, c.period, c.noise_length, 2000);
    for (size_t j = 0; j < s.size(); ++j) ASSERT_EQ(s[j], expected[j]) << c.name << ", sample " << j;
  }
}

TEST_F(PokeyTest, ShorterPeriodsCutTheRunningCount) {
  write({{AUDF1, 0xFF}, {AUDC1, 0xA8}, {AUDF2, 0xFF}, {AUDC2, 0xA8}});
  run(2);
  const PokeyState& s = console().pokey.state;
  ASSERT_EQ(s.channel_count[1], 7168u - 56);

  write({{AUDF2, 4}});  // 140 clocks
  EXPECT_EQ(s.channel_period[1], 140u);
  EXPECT_EQ(s.channel_count[1], 140u);
  write({{AUDF2, 0xFF}});  // longer again: the count runs out first
  EXPECT_EQ(s.channel_period[1], 7168u);
  EXPECT_EQ(s.channel_count[1], 140u);

  // Channel 1 has its event at the next step instead.
  write({{AUDF1, 4}});
  EXPECT_EQ(s.channel_count[0], 0u);
  const uint8_t bit = s.channel_bit[0];
  run(2);
  EXPECT_NE(s.channel_bit[0], bit);
  EXPECT_EQ(s.channel_count[0], 140u - 114);

  // A frozen channel starts again with the new period when it is rewritten.
  write({{AUDC3, 0x1F}});
  ASSERT_EQ(s.channel_count[2], FROZEN);
  write({{AUDC3, 0xA8}});  // 28 clocks is too fast: frozen again
  EXPECT_EQ(s.channel_period[2], FROZEN);
  EXPECT_EQ(s.channel_count[2], FROZEN);
  write({{AUDF3, 9}});
  EXPECT_EQ(s.channel_period[2], 280u);
  EXPECT_EQ(s.channel_count[2], 280u);
}

// The period of a bit sequence: the smallest p with s[i] == s[i + p] for all i.
size_t sequencePeriod(const uint8_t* bits, size_t length) {
  for (size_t p = 1; p < length; ++p) {
    bool repeats = true;
    for (size_t i = 0; i + p < length && repeats; ++i) repeats = bits[i] == bits[i + p];
    if (repeats) return p;
  }
  return length;
}

TEST_F(PokeyTest, NoiseComesFromMaximalPolynomialsTheSameEveryReset) {
  // A maximal shift register repeats only after its whole period, and has one
  // more 1 than 0s in it; nothing shorter repeats within the table.
  const uint8_t* poly9 = Pokey::noise9_table;
  std::vector<uint8_t> twice9(poly9, poly9 + 511);
  twice9.insert(twice9.end(), poly9, poly9 + 511);
  EXPECT_EQ(sequencePeriod(twice9.data(), twice9.size()), 511u);
  EXPECT_EQ(std::count(poly9, poly9 + 511, 1), 256);
  EXPECT_EQ(std::count(Pokey::noise_table, Pokey::noise_table + POKEY_NOISE_TABLE_SIZE, 1), 65536);
  // No run of 17 ones but one, as in any maximal 17-bit register.
  int longest = 0;
  for (int i = 0, run = 0; i < POKEY_NOISE_TABLE_SIZE; ++i)
    longest = std::max(longest, run = Pokey::noise_table[i] ? run + 1 : 0);
  EXPECT_EQ(longest, 17);

  std::vector<uint8_t> before(Pokey::noise_table, Pokey::noise_table + POKEY_NOISE_TABLE_SIZE);
  console().pokey.reset();
  EXPECT_TRUE(std::equal(before.begin(), before.end(), Pokey::noise_table));
}

TEST_F(PokeyTest, RandomFollowsThePolynomialAndStopsInInitialisation) {
  // RANDOM: eight successive polynomial bits from the chip's position, moving
  // with the clocks since the last sound step.
  auto expected = [](uint32_t index) {
    uint8_t value = 0;
    for (int bit = 0; bit < 8; ++bit)
      value |= uint8_t(Pokey::noise_table[(index + bit) % POKEY_NOISE_TABLE_SIZE] << bit);
    return value;
  };
  EXPECT_EQ(console().pokey.read(0, Pokey::RANDOM_OFFSET), expected(0));
  EXPECT_EQ(console().pokey.read(0, Pokey::RANDOM_OFFSET, 40), expected(40));
  console().pokey.process(2);  // the second sample comes 56 clocks after the first
  EXPECT_EQ(console().pokey.read(0, Pokey::RANDOM_OFFSET), expected(56));
  // The detection sequence: all registers zero holds RANDOM at 0xFF, SKCTL 3 frees it.
  for (uint8_t offset = 0; offset < 16; ++offset) console().pokey.write(0, offset, 0);
  for (uint32_t ahead : {0u, 5u, 90u}) EXPECT_EQ(console().pokey.read(0, Pokey::RANDOM_OFFSET, ahead), 0xFF);
  console().pokey.write(0, Pokey::SKCTL_OFFSET, 3);
  bool varies = false;
  for (uint32_t ahead : {0u, 5u, 90u})
    varies = varies || console().pokey.read(0, Pokey::RANDOM_OFFSET, ahead) != 0xFF;
  EXPECT_TRUE(varies);
}

TEST_F(PokeyTest, IdleReadsOfTheUnusedPins) {
  for (uint8_t offset = 0; offset < 8; ++offset)
    EXPECT_EQ(console().pokey.read(0, offset), 228) << int(offset);
  for (uint8_t offset : {0x08, 0x09, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F})
    EXPECT_EQ(console().pokey.read(0, offset), 0xFF) << int(offset);
}

TEST_F(PokeyTest, TimerInterruptsAreRaisedWhenEnabledAndClearedByIrqen) {
  // Timer 1 at 64 kHz, AUDF1 = 9: 280 clocks, silent (volume 0) as timers often are.
  console().pokey.write(0, 0, 9);
  console().pokey.process(8);  // about 455 clocks
  EXPECT_EQ(console().pokey.read(0, Pokey::IRQEN_OFFSET), 0xFF) << "not enabled: nothing pending";
  EXPECT_FALSE(console().pokey.irqPending());
  console().pokey.write(0, Pokey::IRQEN_OFFSET, 0x01);
  console().pokey.process(8);
  EXPECT_EQ(console().pokey.read(0, Pokey::IRQEN_OFFSET), 0xFE);
  EXPECT_TRUE(console().pokey.irqPending());
  console().pokey.write(0, Pokey::IRQEN_OFFSET, 0x00);
  EXPECT_EQ(console().pokey.read(0, Pokey::IRQEN_OFFSET), 0xFF);
  EXPECT_FALSE(console().pokey.irqPending());
}

// Two chips on one board each give their own level, whatever the other
// plays: the mixer adds them as two chips.
TEST_F(PokeyTest, TwoChipsEachGiveTheirOwnLevel) {
  console().pokey.setChipCount(2);
  for (int chip = 0; chip < 2; ++chip)
    for (uint8_t channel = 0; channel < 4; ++channel)
      console().pokey.write(chip, uint8_t(2 * channel + 1), 0x1F);
  struct Step {
    int chip, channel;
    uint8_t audc;
    int first, second;  // each chip's level after the write
  } steps[] = {
      {0, 0, 0x1F, 4 * 60 + 8, 4 * 60 + 8},  // both at full volume: the loudest each gives
      {1, 0, 0x10, 4 * 60 + 8, 4 * 45 + 8},  // one channel of the second chip silent
      {1, 1, 0x10, 4 * 60 + 8, 4 * 30 + 8},
      {0, 3, 0x15, 4 * 50 + 8, 4 * 30 + 8},  // the first chip changes alone
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "chip " << step.chip << " channel " << step.channel);
    console().pokey.write(step.chip, uint8_t(2 * step.channel + 1), step.audc);
    for (int i = 0; i < 2; ++i) {
      const int32_t position = console().pokey.sample_position;
      console().pokey.process(2);
      EXPECT_EQ(console().pokey.chip_samples[0][position], step.first);
      EXPECT_EQ(console().pokey.chip_samples[0][position + 1], step.first);
      EXPECT_EQ(console().pokey.chip_samples[1][position], step.second);
      EXPECT_EQ(console().pokey.chip_samples[1][position + 1], step.second);
    }
  }
  console().pokey.setChipCount(1);
}

TEST_F(PokeyTest, AFrameFillsPositionsZeroTo523AndWraps) {
  console().pokey.samples.fill(0xEE);
  write({{AUDC1, 0x1F}});
  for (int line = 0; line < 262; ++line) console().pokey.process(2);
  EXPECT_EQ(console().pokey.sample_position, 0);
  for (int i = 0; i < SAMPLES_PER_FRAME; ++i) ASSERT_EQ(console().pokey.samples[i], 68) << i;
  for (int i = SAMPLES_PER_FRAME; i < SAMPLE_BUFFER_SIZE; ++i)
    ASSERT_EQ(console().pokey.samples[i], 0xEE) << i;
}

}  // namespace
