// The console's one sound: cartridges with the TIA alone or with POKEYs at
// each location the boards use play a frame, and the frame's mix is read as
// the runner's WAV and the front end take it.
#include "Mixer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "TestSupport.h"

namespace {

using test::console;

constexpr uint16_t START = 0xC000;
const test::Bytes LOOP = {0x4C, 0x00, 0xC0};  // C000 JMP $C000: the program leaves the sound alone

// Bus writes before the frame: AUDCx of volume-only 15 (0x1F) holds a
// POKEY channel at its loudest; AUDVx 15 with AUDCx 0 holds a TIA channel so.
using Writes = std::vector<std::pair<uint16_t, uint8_t>>;
const Writes TIA_LOUD = {{0x19, 0x0F}, {0x1A, 0x0F}};
Writes pokeyLoud(uint16_t base, int channels = 4) {
  Writes writes;
  for (int k = 0; k < channels; ++k) writes.push_back({uint16_t(base + 2 * k + 1), 0x1F});
  return writes;
}
Writes operator+(Writes a, const Writes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One channel's full volume in the mix: 15 volume steps.
constexpr int32_t CHANNEL = 15 * Mixer::VOLUME_STEP;

struct Case {
  const char* name;
  uint16_t type;  // the header's cartridge type word: where the POKEYs sit
  uint8_t region;
  Writes writes;
  int32_t sample;   // every sample of the frame
  int32_t highest;  // the loudest the chips of this cartridge can be
  uint32_t count;   // samples in the frame
};

// One frame of a cartridge of the case's type after its writes.
void playFrame(const Case& c) {
  test::Bytes image = test::makeA78(test::makeRom(0x8000, START, LOOP),
                                    {"MIX", 0, uint8_t(c.type >> 8), uint8_t(c.type), 1, 1, c.region});
  image[0] = 3;  // a header version that knows every POKEY location
  ASSERT_TRUE(console().loadCartridge(image.data(), uint32_t(image.size())));
  for (const auto& [address, value] : c.writes) console().memory.write(address, value);
  console().runFrame(MachineInput{});
}

TEST(Mixer, EachChipAddsItsOwnLevelWhereverItSitsAndWhateverTheOthersPlay) {
  const Case cases[] = {
      {"TIA only", 0x0000, 0, TIA_LOUD, 2 * CHANNEL, 2 * CHANNEL, 524},
      {"TIA only, PAL", 0x0000, 1, TIA_LOUD, 2 * CHANNEL, 2 * CHANNEL, 626},
      {"TIA silent", 0x0000, 0, {}, 0, 2 * CHANNEL, 524},
      {"POKEY at 0x4000", 0x0001, 0, pokeyLoud(0x4000, 1), CHANNEL, 6 * CHANNEL, 524},
      {"POKEY at 0x0450", 0x0040, 0, pokeyLoud(0x0450, 1), CHANNEL, 6 * CHANNEL, 524},
      {"POKEY alone at 0x0440", 0x0400, 0, pokeyLoud(0x0440, 1), CHANNEL, 6 * CHANNEL, 524},
      {"POKEY at 0x0800", 0x8000, 0, pokeyLoud(0x0800, 1), CHANNEL, 6 * CHANNEL, 524},
      // A second, silent chip leaves the first's level as it is alone.
      {"two POKEYs, 0x0440 silent", 0x0440, 0, pokeyLoud(0x0450, 1), CHANNEL, 10 * CHANNEL, 524},
      {"two POKEYs, 0x0450 silent", 0x0440, 0, pokeyLoud(0x0440, 1), CHANNEL, 10 * CHANNEL, 524},
      {"two POKEYs, one channel each", 0x0440, 0, pokeyLoud(0x0440, 1) + pokeyLoud(0x0450, 1), 2 * CHANNEL,
       10 * CHANNEL, 524},
      {"POKEY and TIA", 0x0040, 0, pokeyLoud(0x0450) + TIA_LOUD, 6 * CHANNEL, 6 * CHANNEL, 524},
      // The loudest the console carries: every channel of every chip at full volume.
      {"two POKEYs and the TIA, all loud", 0x0440, 0, pokeyLoud(0x0440) + pokeyLoud(0x0450) + TIA_LOUD,
       10 * CHANNEL, 10 * CHANNEL, 524},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    playFrame(c);
    const Mixer& mixer = console().mixer;
    int16_t mix[SAMPLE_BUFFER_SIZE];
    ASSERT_EQ(mixer.mixFrame(mix), c.count);
    for (uint32_t i = 0; i < c.count; ++i) ASSERT_EQ(mix[i], c.sample) << "sample " << i;
    EXPECT_EQ(mixer.range().lowest, 0);
    EXPECT_EQ(mixer.range().highest, c.highest);

    // In 8 bits the loudest case reaches 255 at most, and the levels lose
    // nothing: shifted back, each is the mix again.
    uint8_t levels[SAMPLE_BUFFER_SIZE];
    ASSERT_EQ(mixer.mixFrameLevels(levels), c.count);
    EXPECT_LE(mixer.loudestLevel(), 255);
    EXPECT_GT(mixer.loudestLevel(), 127) << "the 8 bits are used";
    EXPECT_EQ(mixer.loudestLevel(), c.highest >> mixer.levelShift());
    for (uint32_t i = 0; i < c.count; ++i)
      ASSERT_EQ(levels[i] << mixer.levelShift(), mix[i]) << "sample " << i;
  }
}

// A tone keeps its shape through the mix: the levels a POKEY square wave
// takes are the chip's own, counted from its rest, at the chip's weight.
TEST(Mixer, ATonesLevelsAreTheChipsOwnFromItsRest) {
  const Case tone{"tone", 0x0040, 0, {{0x0450, 0x10}, {0x0451, 0xA8}}, 0, 0, 524};
  playFrame(tone);
  int16_t mix[SAMPLE_BUFFER_SIZE];
  const uint32_t count = console().mixer.mixFrame(mix);
  int changes = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t level = console().pokey.chip_samples[0][i];
    ASSERT_TRUE(level == 8 || level == 8 + 4 * 8) << "sample " << i << " is " << level;
    ASSERT_EQ(mix[i], (level - 8) * Mixer::VOLUME_STEP / 4) << "sample " << i;
    if (i > 0 && mix[i] != mix[i - 1]) ++changes;
  }
  EXPECT_GT(changes, 20);  // a tone, not a level
}

// The 8-bit levels are the 16-bit mix counted from range().lowest and
// shifted, held at 0 and 255, for whatever levels the chips hold: every byte
// value (a loaded state or a chip beyond its own bounds can hold any), in
// runs that start anywhere, so that a group of four straddles each edge.
TEST(Mixer, TheEightBitLevelsAreTheMixHeldInRangeForAnyChipLevels) {
  struct Chips {
    const char* name;
    uint16_t type;
    uint8_t audio;      // CartridgeInfo.audio
    bool reaches_ends;  // the levels below take some of the mix past 0 or 255
  };
  const Chips combinations[] = {
      {"TIA only", 0x0000, 0, true},
      {"TIA and a POKEY", 0x0040, 0, true},
      {"TIA and two POKEYs", 0x0440, 0, false},
      {"TIA and COVOX", 0x0000, CART_AUDIO_COVOX, false},
      {"TIA, a POKEY and COVOX", 0x0040, CART_AUDIO_COVOX, false},
      {"TIA and the YM2151", 0x0000, CART_AUDIO_YM2151, false},
  };
  for (const Chips& chips : combinations) {
    SCOPED_TRACE(chips.name);
    playFrame({chips.name, chips.type, 0, {}, 0, 0, 524});
    console().cartridge.info.audio = chips.audio;
    // Low and high runs, then every value, differently placed in each chip.
    for (int i = 0; i < SAMPLE_BUFFER_SIZE; ++i) {
      const uint8_t sweep = uint8_t(i < 40 ? 0 : i < 80 ? 255 : i < 83 ? 127 : i * 7);
      console().tia.samples[i] = uint8_t(i % 5 == 0 ? 121 + i % 135 : sweep);
      console().pokey.chip_samples[0][i] = uint8_t(sweep + 3);
      console().pokey.chip_samples[1][i] = uint8_t(255 - sweep);
      console().covox.samples[i] = uint8_t(sweep ^ 0x55);
    }
    const Mixer& mixer = console().mixer;
    int16_t mix[SAMPLE_BUFFER_SIZE];
    uint8_t levels[SAMPLE_BUFFER_SIZE];
    const uint32_t count = mixer.mixFrame(mix);
    ASSERT_EQ(mixer.mixFrameLevels(levels), count);
    int held = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const int32_t level = (int32_t(mix[i]) - mixer.range().lowest) >> mixer.levelShift();
      const int32_t expected = level < 0 ? 0 : level > 255 ? 255 : level;
      held += expected != level;
      ASSERT_EQ(levels[i], expected) << "sample " << i << ", mix " << mix[i];
    }
    EXPECT_EQ(held > 0, chips.reaches_ends);
  }
}

}  // namespace
