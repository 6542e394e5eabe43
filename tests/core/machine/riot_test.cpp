/*
 * Checks how Riot turns a key array into port bytes and how its timer counts, reading the results
 * back from emulated memory. Input tests pass a whole MachineInput to setInput; timer tests start
 * a count with a register write, feed it cycles through updateTimer and look at INTIM, TIMER_FLAG
 * and Riot::timer. Memory and timer are static state shared between tests, so the fixture resets
 * both before each one.
 */
#include <gtest/gtest.h>

#include "Memory.h"
#include "Riot.h"

namespace {

class RiotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Memory::reset();
    Riot::timer = RiotTimer{};
  }
  uint8_t at(uint16_t address) { return Memory::base()[address]; }
  static MachineInput pressed(std::initializer_list<MachineKey> keys) {
    MachineInput input{};
    for (MachineKey key : keys) input[key] = 1;
    return input;
  }
};

TEST_F(RiotTest, NothingPressedGivesIdlePorts) {
  Riot::setInput(MachineInput{});
  EXPECT_EQ(at(Memory::SWCHA), 0xFF);
  EXPECT_EQ(at(Memory::SWCHB), 0xCB);  // bits 0, 1, 3, 6, 7; bits 2, 4, 5 untouched
  for (uint16_t port = 0x08; port <= 0x0B; ++port) EXPECT_EQ(at(port), 0x00) << port;
  EXPECT_EQ(at(0x0C), 0x80);
  EXPECT_EQ(at(0x0D), 0x80);
}

TEST_F(RiotTest, EachInputDrivesItsPortBit) {
  struct Case {
    MachineKey key;
    uint16_t address;
    uint8_t expected;
  };
  // Directions and console switches are active low, fire buttons active high: J1_RIGHT clears bit
  // 7 of 0xFF and leaves 0x7F, CONSOLE_PAUSE clears bit 3 of the idle 0xCB and leaves 0xC3,
  // J1_FIRE1 sets bit 7.
  const Case cases[] = {
      {J1_RIGHT, Memory::SWCHA, 0x7F}, {J1_LEFT, Memory::SWCHA, 0xBF},
      {J1_DOWN, Memory::SWCHA, 0xDF},  {J1_UP, Memory::SWCHA, 0xEF},
      {J2_RIGHT, Memory::SWCHA, 0xF7}, {J2_LEFT, Memory::SWCHA, 0xFB},
      {J2_DOWN, Memory::SWCHA, 0xFD},  {J2_UP, Memory::SWCHA, 0xFE},
      {CONSOLE_RESET, Memory::SWCHB, 0xCA}, {CONSOLE_SELECT, Memory::SWCHB, 0xC9},
      {CONSOLE_PAUSE, Memory::SWCHB, 0xC3}, {LEFT_DIFFICULTY, Memory::SWCHB, 0x8B},
      {RIGHT_DIFFICULTY, Memory::SWCHB, 0x4B},
      {J1_FIRE1, 0x08, 0x80}, {J1_FIRE2, 0x09, 0x80}, {J2_FIRE1, 0x0A, 0x80}, {J2_FIRE2, 0x0B, 0x80},
  };
  // Nothing is reset between rows, so setInput must also restore the bit of the key just released.
  for (const Case& c : cases) {
    Riot::setInput(pressed({c.key}));
    EXPECT_EQ(at(c.address), c.expected) << MACHINE_KEY_NAMES[c.key];
  }
}

TEST_F(RiotTest, SecondButtonDecidesTheSharedPort) {
  Riot::setInput(pressed({J1_FIRE1}));
  EXPECT_EQ(at(0x08), 0x80);
  EXPECT_EQ(at(0x0C), 0x80);  // button 2 not pressed: INPT4 reads not pressed
  Riot::setInput(pressed({J1_FIRE2}));
  EXPECT_EQ(at(0x09), 0x80);
  EXPECT_EQ(at(0x0C), 0x00);
  Riot::setInput(pressed({J2_FIRE2}));
  EXPECT_EQ(at(0x0D), 0x00);
}

TEST_F(RiotTest, InputKeepsOtherBitsOfThePorts) {
  // 0x34 is exactly bits 2, 4 and 5, so the idle 0xCB on top of it gives 0xFF.
  Memory::base()[Memory::SWCHB] = 0x34;
  Memory::base()[0x08] = 0x05;
  Riot::setInput(MachineInput{});
  EXPECT_EQ(at(Memory::SWCHB), 0xFF);
  EXPECT_EQ(at(0x08), 0x05);
}

// Counts cycles through the timer as the frame loop does, one instruction at a time.
void runCycles(std::initializer_list<uint8_t> instructions) {
  for (uint8_t cycles : instructions) Riot::updateTimer(cycles);
}

TEST_F(RiotTest, TimerCountsDownThenShowsCyclesSinceExpiry) {
  Memory::write(0x0296, 10);  // 64 cycles a count
  EXPECT_TRUE(Riot::timer.running);
  runCycles({4});  // the writing STA absolute
  EXPECT_EQ(at(Memory::INTIM), 9);
  // The first 4 cycles left 636 of 10 * 64, and 636 / 64 rounds down to 9; these steps use up the
  // 636.
  for (int i = 0; i < 159; ++i) Riot::updateTimer(4);  // 640 cycles in all
  EXPECT_EQ(at(Memory::INTIM), 0);
  EXPECT_EQ(at(Memory::TIMER_FLAG) & 0x80, 0x80);
  runCycles({2});
  // Two cycles past expiry the register runs down from the interval: 64 - 2.
  EXPECT_EQ(at(Memory::INTIM), 62);
}

TEST_F(RiotTest, ZeroExpiresAtTheNextUpdate) {
  for (uint16_t timerRegister : {0x0294, 0x0295, 0x0296, 0x0297}) {
    Memory::reset();
    Riot::writeTimer(timerRegister, 0);
    // This overshoots zero by two cycles, yet the update that reaches expiry still shows 0.
    runCycles({2});
    EXPECT_EQ(at(Memory::INTIM), 0) << timerRegister;
    EXPECT_EQ(at(Memory::TIMER_FLAG), 0x80) << timerRegister;
  }
}

TEST_F(RiotTest, UpperRegistersAreTheSameTimers) {
  Memory::write(0x029E, 3);
  EXPECT_EQ(Riot::timer.interval, 64);
  EXPECT_EQ(Riot::timer.clocks, 192);
  Memory::write(0x029F, 1);
  EXPECT_EQ(Riot::timer.interval, 1024);
}

TEST_F(RiotTest, TimerStopsOnceItHasRunFarPastExpiry) {
  Riot::writeTimer(0x0297, 1);  // 1024 cycles
  for (int i = 0; i < 512; ++i) Riot::updateTimer(2);
  EXPECT_TRUE(Riot::timer.expired);
  EXPECT_EQ(at(Memory::INTIM), 0);
  Riot::updateTimer(2);
  EXPECT_EQ(at(Memory::INTIM), 0xFE);  // the low byte of 1022: counting down from the interval
  while (Riot::timer.running) Riot::updateTimer(100);
  // From -2, steps of 100 pass -102 and -202, so the timer may stop at -302 at the earliest.
  EXPECT_EQ(at(Memory::INTIM), 0);
  EXPECT_LT(Riot::timer.clocks, -255);
}

}  // namespace
