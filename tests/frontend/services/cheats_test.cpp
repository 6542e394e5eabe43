// Cheats poke the memory image directly, every enabled one, in table order.
#include <gtest/gtest.h>

#include "Cheats.h"
#include "Memory.h"
#include "Session.h"

namespace {

class CheatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session().console().memory.reset();
    cheats_clear();
  }
  void TearDown() override { cheats_clear(); }

  static void set(int k, uint8_t state, uint16_t address, uint8_t value) {
    cheat_table()[k].state = state;
    cheat_table()[k].address = address;
    cheat_table()[k].value = value;
  }
};

TEST_F(CheatsTest, OnlyEnabledEntriesAreWritten) {
  set(0, CHEAT_ENABLED, 0x1840, 0x63);
  set(1, CHEAT_DISABLED, 0x1841, 0x64);
  set(2, 3, 0x1842, 0x65);  // any other state behaves as disabled
  set(3, CHEAT_EMPTY, 0x1843, 0x66);
  set(9, CHEAT_ENABLED, 0x0000, 0x11);
  cheats_apply();
  uint8_t* memory = session().console().memory.base();
  EXPECT_EQ(memory[0x1840], 0x63);
  EXPECT_EQ(memory[0x1841], 0);
  EXPECT_EQ(memory[0x1842], 0);
  EXPECT_EQ(memory[0x1843], 0);
  EXPECT_EQ(memory[0x0000], 0x11);
}

TEST_F(CheatsTest, WritesReachReadOnlyMemoryWithoutBusEffects) {
  // The bus would hand a write to 0xFFF8 to the cartridge's bank switching;
  // a cheat goes straight into the image.
  set(0, CHEAT_ENABLED, 0xFFF8, 0x42);
  set(1, CHEAT_ENABLED, Memory::INPTCTRL, 0x07);
  uint8_t readOnlyBefore = session().console().memory.readOnlyFlags()[0xFFF8];
  cheats_apply();
  EXPECT_EQ(session().console().memory.base()[0xFFF8], 0x42);
  EXPECT_EQ(session().console().memory.base()[Memory::INPTCTRL], 0x07);
  EXPECT_EQ(session().console().memory.readOnlyFlags()[0xFFF8], readOnlyBefore);
}

TEST_F(CheatsTest, LaterEntryWinsOnASharedAddressAndAppliesAgainEveryTime) {
  set(2, CHEAT_ENABLED, 0x2000, 0x01);
  set(5, CHEAT_ENABLED, 0x2000, 0x02);
  cheats_apply();
  EXPECT_EQ(session().console().memory.base()[0x2000], 0x02);
  session().console().memory.base()[0x2000] = 0x99;  // the game changes it
  cheats_apply();
  EXPECT_EQ(session().console().memory.base()[0x2000], 0x02);
}

TEST_F(CheatsTest, ClearEmptiesEveryEntry) {
  for (int k = 0; k < CHEAT_COUNT; ++k) {
    set(k, CHEAT_ENABLED, uint16_t(0x100 + k), uint8_t(k));
    cheat_table()[k].comment[0] = 'x';
  }
  cheats_clear();
  for (const CheatEntry& cheat : cheat_table()) {
    EXPECT_EQ(cheat.state, CHEAT_EMPTY);
    EXPECT_EQ(cheat.address, 0);
    EXPECT_EQ(cheat.value, 0);
    EXPECT_STREQ(cheat.comment, "");
  }
  cheats_apply();
  EXPECT_EQ(session().console().memory.base()[0x100], 0);
}

}  // namespace
