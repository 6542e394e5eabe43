#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Region.h"
#include "TestSupport.h"
#include "Tia.h"

namespace {

using Samples = std::vector<int>;
using test::console;

struct Write {
  uint16_t address;
  uint8_t value;
};

class TiaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console().region.reset();
    console().tia.reset();
  }

  static void write(std::initializer_list<Write> writes) {
    for (const Write& w : writes) console().tia.writeRegister(w.address, w.value);
  }

  // Produces count samples one call of two at a time, as the frame loop does.
  static Samples run(int count) {
    Samples out;
    for (int i = 0; i < count; i += 2) {
      int32_t position = console().tia.sample_position;
      console().tia.process(2);
      out.push_back(console().tia.samples[position]);
      if (i + 1 < count) out.push_back(console().tia.samples[position + 1]);
    }
    return out;
  }

  // Sample indices at which the level differs from the one before.
  static std::vector<int> changes(const Samples& s) {
    std::vector<int> at;
    for (size_t i = 1; i < s.size(); ++i)
      if (s[i] != s[i - 1]) at.push_back(int(i));
    return at;
  }
};

// The bit tables as the hardware's documentation lists them, entry 0 first.
const int POLY4[15] = {1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0};
const int POLY5[31] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0,
                       1, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0, 1};
const char POLY9_HEX[] =
    "2880B94F9B5D93D0D88F5A86A28E6CF98D19E4735B49FBD87C422B0BD18EE805"
    "21C73258445E389EFEFDAF2B8362A170945CFE09A44A341E4BFA46E29572CF8C";

int poly9(int i) {
  int digit = std::stoi(std::string(1, POLY9_HEX[i / 4]), nullptr, 16);
  return (digit >> (3 - i % 4)) & 1;
}

TEST_F(TiaTest, ResetGivesSilence) {
  write({{Tia::AUDC0, 4}, {Tia::AUDV0, 15}, {Tia::AUDC1, 8}, {Tia::AUDV1, 15}});
  run(20);
  console().tia.reset();
  EXPECT_EQ(console().tia.sample_position, 0);
  EXPECT_EQ(console().tia.state.channel[0].divider_max, 0);
  EXPECT_EQ(console().tia.state.channel[1].poly9_position, 0);
  for (int i = 0; i < SAMPLE_BUFFER_SIZE; ++i) ASSERT_EQ(console().tia.samples[i], 0) << i;
  EXPECT_EQ(run(2), (Samples{0, 0}));
}

TEST_F(TiaTest, StoppedChannelsOutputTheirVolume) {
  write({{Tia::AUDV0, 0x0F}});
  EXPECT_EQ(run(6), (Samples{60, 60, 60, 60, 60, 60}));
  write({{Tia::AUDV1, 0x0F}});
  EXPECT_EQ(run(4), (Samples{120, 120, 120, 120}));
  // Only the low nibble counts, and the change is heard at once.
  write({{Tia::AUDV1, 0xF2}});
  EXPECT_EQ(run(2), (Samples{68, 68}));
}

TEST_F(TiaTest, WriteOrderDecidesThePhase) {
  struct Case {
    const char* name;
    std::vector<Write> writes;
    Samples expected;
  };
  const Case cases[] = {
      {"control, divider, volume",
       {{Tia::AUDC0, 4}, {Tia::AUDF0, 0}, {Tia::AUDV0, 8}},
       {32, 0, 32, 0, 32, 0}},
      // The volume write with tone control 0 already set the output to 32.
      {"volume, control, divider",
       {{Tia::AUDV0, 8}, {Tia::AUDC0, 4}, {Tia::AUDF0, 0}},
       {0, 32, 0, 32, 0, 32}},
      {"channel 1 alike", {{Tia::AUDV1, 8}, {Tia::AUDC1, 4}, {Tia::AUDF1, 0}}, {0, 32, 0, 32, 0, 32}},
  };
  for (const Case& c : cases) {
    console().tia.reset();
    for (const Write& w : c.writes) console().tia.writeRegister(w.address, w.value);
    EXPECT_EQ(run(6), c.expected) << c.name;
  }
}

TEST_F(TiaTest, DividerFollowsToneControlAndFrequency) {
  struct Case {
    uint8_t audc, audf, divider_max;
  };
  const Case cases[] = {
      {0, 31, 0}, {1, 0, 1},    {4, 31, 32},  {11, 5, 6},
      {12, 0, 3}, {12, 31, 96}, {15, 31, 96}, {0x34, 0xE3, 4},  // only the low bits of each register count
  };
  for (const Case& c : cases) {
    console().tia.reset();
    write({{Tia::AUDF0, c.audf}, {Tia::AUDC0, c.audc}});
    EXPECT_EQ(console().tia.state.channel[0].divider_max, c.divider_max) << int(c.audc) << " " << int(c.audf);
    EXPECT_EQ(console().tia.state.channel[0].divider_count, c.divider_max)
        << int(c.audc) << " " << int(c.audf);
  }
}

TEST_F(TiaTest, RunningCountFinishesBeforeANewDivider) {
  write({{Tia::AUDV0, 15}, {Tia::AUDF0, 9}, {Tia::AUDC0, 4}});  // output 60, divider 10
  run(4);
  EXPECT_EQ(console().tia.state.channel[0].divider_count, 6);
  write({{Tia::AUDF0, 9}});
  EXPECT_EQ(console().tia.state.channel[0].divider_count, 6)
      << "a rewrite of the same value restarted the count";
  write({{Tia::AUDF0, 1}});
  EXPECT_EQ(console().tia.state.channel[0].divider_max, 2);
  EXPECT_EQ(console().tia.state.channel[0].divider_count, 6);
  // The old count expires on the sixth sample, then the output flips every second one.
  EXPECT_EQ(changes(run(14)), (std::vector<int>{5, 7, 9, 11, 13}));
  // Back to tone control 0: the channel stops at once and holds its volume.
  write({{Tia::AUDC0, 0}});
  EXPECT_EQ(console().tia.state.channel[0].divider_count, 0);
  EXPECT_EQ(run(4), (Samples{60, 60, 60, 60}));
}

// A pure tone flips at every N-th sample, so its period is 2N samples of the
// 31440 Hz audio clock: 2 x (AUDF + 1), three times that for controls 12-15.
TEST_F(TiaTest, PureTonePeriods) {
  struct Case {
    uint16_t audc, audf, audv;
    uint8_t control, divider;
    int n;
  };
  const Case cases[] = {
      {Tia::AUDC0, Tia::AUDF0, Tia::AUDV0, 4, 0, 1},   {Tia::AUDC0, Tia::AUDF0, Tia::AUDV0, 4, 7, 8},
      {Tia::AUDC0, Tia::AUDF0, Tia::AUDV0, 5, 31, 32}, {Tia::AUDC1, Tia::AUDF1, Tia::AUDV1, 4, 3, 4},
      {Tia::AUDC1, Tia::AUDF1, Tia::AUDV1, 12, 0, 3},  {Tia::AUDC0, Tia::AUDF0, Tia::AUDV0, 13, 31, 96},
  };
  for (const Case& c : cases) {
    console().tia.reset();
    write({{c.audv, 10}, {c.audf, c.divider}, {c.audc, c.control}});  // starts at 40
    const Samples s = run(8 * c.n);
    for (int j = 0; j < int(s.size()); ++j) {
      const int flips = (j + 1) / c.n;
      ASSERT_EQ(s[j], flips % 2 ? 0 : 40)
          << "control " << int(c.control) << " divider " << int(c.divider) << " sample " << j;
    }
  }
}

TEST_F(TiaTest, BothChannelsAddUp) {
  write({{Tia::AUDV0, 5}, {Tia::AUDC0, 4}, {Tia::AUDV1, 10}, {Tia::AUDF1, 1}, {Tia::AUDC1, 4}});
  // Channel 0 (20) flips at every sample, channel 1 (40) at every second one.
  EXPECT_EQ(run(8), (Samples{40, 20, 0, 60, 40, 20, 0, 60}));
}

// With divider 1 each sample is one expiry; the sequences start at entry 1
// because the position steps before it is read.
TEST_F(TiaTest, PolynomialSequences) {
  struct Case {
    uint8_t control;
    int length;
    int (*bit)(int);
  };
  const Case cases[] = {
      {1, 15, [](int i) { return POLY4[i]; }},
      {8, 511, poly9},
      {9, 31, [](int i) { return POLY5[i]; }},
  };
  for (const Case& c : cases) {
    console().tia.reset();
    write({{Tia::AUDV0, 15}, {Tia::AUDC0, c.control}});
    const Samples s = run(2 * c.length + 2);
    for (int i = 0; i < int(s.size()); ++i)
      ASSERT_EQ(s[i], c.bit((i + 1) % c.length) ? 60 : 0) << "control " << int(c.control) << " sample " << i;
  }
  int ones = 0;
  for (int i = 0; i < 511; ++i) ones += poly9(i);
  EXPECT_EQ(ones, 253);
}

// Gated controls: the 5-bit position moves on every expiry, and the gate is
// read at the new position.
TEST_F(TiaTest, ClockGates) {
  // Divide-by-31 passes the expiries that reach positions 18 and 0.
  write({{Tia::AUDV0, 15}, {Tia::AUDC0, 6}});
  Samples s = run(62);
  EXPECT_EQ(changes(s), (std::vector<int>{17, 30, 48, 61}));
  EXPECT_EQ(s[0], 60);

  // The 5-bit gate toggles at each expiry whose new position holds a one.
  console().tia.reset();
  write({{Tia::AUDV0, 15}, {Tia::AUDC0, 7}});
  s = run(31);
  int level = 60;
  for (int i = 0; i < 31; ++i) {
    if (POLY5[(i + 1) % 31]) level = 60 - level;
    ASSERT_EQ(s[i], level) << i;
  }

  // Divide-by-31 gating the 4-bit polynomial steps it twice in 31 expiries.
  console().tia.reset();
  write({{Tia::AUDV0, 15}, {Tia::AUDC0, 2}});
  run(62);
  EXPECT_EQ(console().tia.state.channel[0].poly4_position, 4);
  EXPECT_EQ(console().tia.state.channel[0].poly5_position, 0);
}

TEST_F(TiaTest, VolumeOfARunningToneChangesAtTheNextToggleOn) {
  write({{Tia::AUDV0, 4}, {Tia::AUDF0, 1}, {Tia::AUDC0, 4}});  // 16, flipping at every second sample
  EXPECT_EQ(run(4), (Samples{16, 0, 0, 16}));
  write({{Tia::AUDV0, 12}});
  EXPECT_EQ(run(6), (Samples{16, 0, 0, 48, 48, 0}));
}

TEST_F(TiaTest, OtherAddressesAreIgnored) {
  for (uint16_t address : {0x0014, 0x001B, 0x0115, 0x4017}) console().tia.writeRegister(address, 0xFF);
  const TiaChannel& c = console().tia.state.channel[0];
  EXPECT_EQ(c.tone_control | c.divider_value | c.volume_level | c.output_level, 0);
  EXPECT_EQ(console().tia.state.channel[1].volume_level, 0);
}

TEST_F(TiaTest, AFrameFillsPositionsZeroTo523AndWraps) {
  console().tia.samples.fill(0xEE);
  write({{Tia::AUDV0, 0x0F}});
  for (int line = 0; line < 262; ++line) console().tia.process(2);
  EXPECT_EQ(console().tia.sample_position, 0);
  for (int i = 0; i < SAMPLES_PER_FRAME; ++i) ASSERT_EQ(console().tia.samples[i], 60) << i;
  for (int i = SAMPLES_PER_FRAME; i < SAMPLE_BUFFER_SIZE; ++i) ASSERT_EQ(console().tia.samples[i], 0xEE) << i;
  console().tia.process(0);
  EXPECT_EQ(console().tia.sample_position, 0);
}

}  // namespace
