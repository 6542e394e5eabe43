// The sound chips and the XM module on the cartridge bus, as a header fits
// them: the YM2151's interrupt wired only when the header names it, the XM's
// control register switching its YM2151, its POKEY and the High Score
// Cartridge (whose battery RAM survives being switched out), and states
// that carry the register, or, from before it was built, leave every part on.
#include <gtest/gtest.h>

#include <cstring>

#include "Console.h"
#include "TestSupport.h"

namespace {

using test::Bytes;
using test::console;

constexpr uint8_t HSC_ROM_BYTE = 0xC6;  // what the High Score Cartridge's ROM reads at 0x3900

// A 32 KB version-4 cartridge that loops forever, with the header's audio
// byte, interrupt byte, expansion byte and the High Score Cartridge.
Bytes cartridge(uint8_t audio, uint8_t irq, uint8_t expansion) {
  Bytes image = test::makeA78(test::makeRom(0x8000, 0x8000, {0x4C, 0x00, 0x80}));
  image[0] = 4;
  image[58] = CART_SAVE_HIGH_SCORE;
  image[63] = expansion;
  image[64] = 0;  // linear
  image[67] = audio;
  image[69] = irq;
  return image;
}

class SoundBoardTest : public ::testing::Test {
 protected:
  void fit(uint8_t audio, uint8_t irq = 0, uint8_t expansion = 0) {
    console().bios.enabled = false;
    ASSERT_TRUE(
        console().high_score.setRom(Bytes(HighScore::ROM_SIZE, HSC_ROM_BYTE).data(), HighScore::ROM_SIZE));
    const Bytes image = cartridge(audio, irq, expansion);
    ASSERT_TRUE(console().cartridge.loadData(image.data(), uint32_t(image.size())));
    console().reset();
  }
  bool ymAnswers() {
    return console().memory.cartridgeBus().deviceAt(Ym2151::DATA_PORT) == &console().ym2151;
  }
  bool pokeyAnswers() { return console().memory.cartridgeBus().deviceAt(0x0450) == &console().pokey; }
  bool highScoreAnswers() { return console().memory.read(HighScore::ROM_ADDRESS + 0x900) == HSC_ROM_BYTE; }
  // Timer A at its shortest period with its interrupt enabled, each write
  // after the last one's busy time, then the rest of the line.
  bool lineEndsWithIrq() {
    Memory& memory = console().memory;
    const uint8_t writes[][2] = {{0x10, 0xFF}, {0x11, 0x03}, {0x14, 0x05}};
    console().state.cycle_counter = 0;
    for (const auto& w : writes) {
      memory.write(Ym2151::ADDRESS_PORT, w[0]);
      memory.write(Ym2151::DATA_PORT, w[1]);
      console().state.cycle_counter += 2 * Ym2151::BUSY_CLOCKS;  // Maria clocks: two a chip clock
    }
    return memory.cartridgeBus().endLine(Console::CLOCKS_PER_LINE, 2);
  }
};

TEST_F(SoundBoardTest, TheYm2151InterruptsOnlyWhereTheHeaderWiresIt) {
  struct Case {
    uint8_t irq;  // header byte 69
    bool wired;
  };
  const Case cases[] = {{0x00, false}, {0x01, false}, {0x04, true}, {0x07, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.irq));
    fit(CART_AUDIO_YM2151, c.irq);
    ASSERT_TRUE(ymAnswers());
    EXPECT_EQ(lineEndsWithIrq(), c.wired);
    EXPECT_TRUE(console().ym2151.chip.peekStatus() & Ym2151::STATUS_TIMER_A) << "the flag rises either way";
  }
}

TEST_F(SoundBoardTest, EachControlBitPutsItsPartOfTheModuleOnTheBus) {
  struct Case {
    uint8_t control;
    bool ym, pokey, high_score;
  };
  const Case cases[] = {
      {0x00, false, false, false}, {0x80, true, false, false}, {0x10, false, true, false},
      {0x08, false, false, true},  {0x98, true, true, true},   {0x67, false, false, false},
  };
  fit(CART_AUDIO_YM2151 | 2 /* POKEY at 0x0450 */, 0, CART_EXPANSION_XM);
  EXPECT_FALSE(ymAnswers() || pokeyAnswers() || highScoreAnswers()) << "every part off at power-on";
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.control));
    console().memory.write(XmControl::ADDRESS, c.control);
    EXPECT_EQ(ymAnswers(), c.ym);
    EXPECT_EQ(pokeyAnswers(), c.pokey);
    EXPECT_EQ(highScoreAnswers(), c.high_score);
    // A driver waiting on the busy bit of a chip that is not there goes on.
    if (!c.ym) {
      console().memory.write(Ym2151::ADDRESS_PORT, 0x28);
      console().memory.write(Ym2151::DATA_PORT, 0xC7);
      EXPECT_EQ(console().memory.read(Ym2151::DATA_PORT), 0);
      EXPECT_EQ(console().ym2151.chip.registerValue(0x28), 0) << "the write never reached the chip";
    }
  }
}

TEST_F(SoundBoardTest, WithoutTheModuleItsRegisterIsPlainMemoryAndThePartsAnswer) {
  fit(CART_AUDIO_YM2151 | 2, 0, 0);
  console().memory.write(XmControl::ADDRESS, 0x00);
  EXPECT_EQ(console().memory.read(XmControl::ADDRESS), 0x00);
  console().memory.write(XmControl::ADDRESS, 0x5A);
  EXPECT_EQ(console().memory.read(XmControl::ADDRESS), 0x5A);
  EXPECT_TRUE(ymAnswers());
  EXPECT_TRUE(pokeyAnswers());
  EXPECT_TRUE(highScoreAnswers());
}

TEST_F(SoundBoardTest, TheHighScoreRamOutlivesBeingSwitchedOut) {
  fit(0, 0, CART_EXPANSION_XM);
  Memory& memory = console().memory;
  memory.write(XmControl::ADDRESS, XmControl::HIGH_SCORE);
  ASSERT_TRUE(console().high_score.mapped());
  memory.write(HighScore::RAM_ADDRESS + 0x10, 0x42);
  memory.write(XmControl::ADDRESS, 0);
  EXPECT_FALSE(console().high_score.mapped());
  EXPECT_EQ(memory.read(HighScore::RAM_ADDRESS + 0x10), 0) << "nothing answers there";
  EXPECT_EQ(console().high_score.ram()[0x10], 0x42) << "the battery kept it";
  memory.write(HighScore::RAM_ADDRESS + 0x10, 0x99);  // lands in the console's array, not the battery RAM
  memory.write(XmControl::ADDRESS, XmControl::HIGH_SCORE);
  EXPECT_EQ(memory.read(HighScore::RAM_ADDRESS + 0x10), 0x42);
  console().reset();
  memory.write(XmControl::ADDRESS, XmControl::HIGH_SCORE);
  EXPECT_EQ(memory.read(HighScore::RAM_ADDRESS + 0x10), 0x42) << "and across the reset";
}

// A state without the XCTL block: cut out of a whole one.
Bytes withoutBlock(Bytes state, const char* tag) {
  for (size_t at = 0; at + 8 <= state.size(); ++at)
    if (std::memcmp(&state[at], tag, 4) == 0) {
      const uint32_t length = uint32_t(state[at + 4]) | uint32_t(state[at + 5]) << 8 |
                              uint32_t(state[at + 6]) << 16 | uint32_t(state[at + 7]) << 24;
      state.erase(state.begin() + long(at), state.begin() + long(at + 8 + length));
      return state;
    }
  ADD_FAILURE() << "no block " << tag;
  return state;
}

TEST_F(SoundBoardTest, StatesCarryTheControlRegisterAndOlderOnesLeaveEveryPartOn) {
  fit(CART_AUDIO_YM2151 | 2, 0, CART_EXPANSION_XM);
  console().memory.write(XmControl::ADDRESS, XmControl::YM2151);
  console().runFrame(MachineInput{});
  Bytes state(console().stateSize());
  ASSERT_EQ(console().saveState(state.data(), uint32_t(state.size())), state.size());

  console().memory.write(XmControl::ADDRESS, XmControl::HIGH_SCORE | XmControl::POKEY_AT_0450);
  ASSERT_TRUE(console().loadState(state.data(), uint32_t(state.size())));
  EXPECT_TRUE(ymAnswers());
  EXPECT_FALSE(pokeyAnswers());
  EXPECT_FALSE(highScoreAnswers());

  const Bytes older = withoutBlock(test::withoutStateCheck(state), "XCTL");
  ASSERT_TRUE(console().loadState(older.data(), uint32_t(older.size())));
  EXPECT_TRUE(ymAnswers() && pokeyAnswers() && highScoreAnswers());
}

}  // namespace
