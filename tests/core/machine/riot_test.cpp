// The RIOT's ports and the TIA's input ports as a program reads them through
// the bus: the direction registers, the joystick wiring in one- and two-button
// mode, the pot dump and the trigger latch; then the interval timer.
#include <gtest/gtest.h>

#include "Cartridge.h"
#include "Memory.h"
#include "Ports.h"
#include "Riot.h"
#include "Tia.h"

namespace {

constexpr uint16_t INPT0 = 0x08, INPT1 = 0x09, INPT2 = 0x0A, INPT3 = 0x0B, INPT4 = 0x0C, INPT5 = 0x0D;

class RiotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Memory::reset();
    Riot::timer = RiotTimer{};
    Cartridge::info = CartridgeInfo{};
    Ports::setOverride(0, Ports::AUTO);
    Ports::setOverride(1, Ports::AUTO);
    Riot::resetPorts();
  }
  uint8_t at(uint16_t address) { return Memory::base()[address]; }
  static uint8_t read(uint16_t address) { return Memory::read(address); }
  static MachineInput pressed(std::initializer_list<MachineKey> keys) {
    MachineInput input{};
    for (MachineKey key : keys) input[key] = 1;
    return input;
  }
  // As games do at start-up: SWCHB bits 2 and 4 outputs, written 0.
  static void twoButtonMode() {
    Memory::write(Riot::CTLSWB, 0x14);
    Memory::write(Riot::SWCHB, 0x00);
  }
};

TEST_F(RiotTest, NothingPressedGivesIdlePorts) {
  Riot::setInput(MachineInput{});
  EXPECT_EQ(read(Riot::SWCHA), 0xFF);
  EXPECT_EQ(read(Riot::SWCHB), 0xFF);  // the switches and the three pulled-up lines
  for (uint16_t port = INPT0; port <= INPT3; ++port) EXPECT_EQ(read(port), 0x00) << port;
  EXPECT_EQ(read(INPT4), 0x80);
  EXPECT_EQ(read(INPT5), 0x80);
  EXPECT_EQ(at(Riot::SWCHA), 0xFF) << "the memory array follows the ports for direct readers";
}

TEST_F(RiotTest, EachInputDrivesItsLineInEitherButtonMode) {
  struct Case {
    bool two_button;
    MachineKey key;
    uint16_t address;
    uint8_t expected;
  };
  const Case cases[] = {
      {false, J1_RIGHT, Riot::SWCHA, 0x7F}, {false, J1_LEFT, Riot::SWCHA, 0xBF},
      {false, J1_DOWN, Riot::SWCHA, 0xDF},  {false, J1_UP, Riot::SWCHA, 0xEF},
      {false, J2_RIGHT, Riot::SWCHA, 0xF7}, {false, J2_LEFT, Riot::SWCHA, 0xFB},
      {false, J2_DOWN, Riot::SWCHA, 0xFD},  {false, J2_UP, Riot::SWCHA, 0xFE},
      {false, CONSOLE_RESET, Riot::SWCHB, 0xFE}, {false, CONSOLE_SELECT, Riot::SWCHB, 0xFD},
      {false, CONSOLE_PAUSE, Riot::SWCHB, 0xF7}, {false, LEFT_DIFFICULTY, Riot::SWCHB, 0xBF},
      {false, RIGHT_DIFFICULTY, Riot::SWCHB, 0x7F},
      // One-button mode: either button pulls the shared trigger low; the pot lines stay idle.
      {false, J1_FIRE1, INPT4, 0x00}, {false, J1_FIRE2, INPT4, 0x00},
      {false, J1_FIRE1, INPT1, 0x00}, {false, J1_FIRE2, INPT0, 0x00},
      {false, J2_FIRE1, INPT5, 0x00}, {false, J2_FIRE2, INPT5, 0x00},
      {false, J1_FIRE1, INPT5, 0x80}, {false, J2_FIRE1, INPT4, 0x80},
      // Two-button mode: the main fire key is the left button (INPT1/INPT3),
      // the second the right (INPT0/INPT2), both high while pressed; the
      // console holds the trigger high.
      {true, J1_FIRE1, INPT1, 0x80}, {true, J1_FIRE1, INPT0, 0x00}, {true, J1_FIRE1, INPT4, 0x80},
      {true, J1_FIRE2, INPT0, 0x80}, {true, J1_FIRE2, INPT1, 0x00}, {true, J1_FIRE2, INPT4, 0x80},
      {true, J2_FIRE1, INPT3, 0x80}, {true, J2_FIRE2, INPT2, 0x80}, {true, J2_FIRE1, INPT5, 0x80},
      {true, J2_FIRE1, INPT1, 0x00},
      // SWCHB's output bits read back as written (0 for the two-button lines).
      {true, CONSOLE_RESET, Riot::SWCHB, 0xEA},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.two_button) twoButtonMode();
    Riot::setInput(pressed({c.key}));
    EXPECT_EQ(read(c.address), c.expected)
        << MACHINE_KEY_NAMES[c.key] << (c.two_button ? " two-button" : " one-button") << " at " << c.address;
  }
}

TEST_F(RiotTest, ButtonModeIsChosenPerPort) {
  Memory::write(Riot::CTLSWB, 0x14);
  Memory::write(Riot::SWCHB, 0x10);  // left port two-button, right port one-button
  Riot::setInput(pressed({J1_FIRE1, J2_FIRE1}));
  EXPECT_EQ(read(INPT1), 0x80);
  EXPECT_EQ(read(INPT4), 0x80);
  EXPECT_EQ(read(INPT3), 0x00);
  EXPECT_EQ(read(INPT5), 0x00);
  Memory::write(Riot::CTLSWB, 0x00);  // both lines back to inputs: one-button mode again
  EXPECT_EQ(read(INPT1), 0x00);
  EXPECT_EQ(read(INPT4), 0x00);
}

TEST_F(RiotTest, DirectionRegisterSplitsPortAIntoOutputsAndInputs) {
  Riot::setInput(pressed({J1_UP, J2_UP}));
  Memory::write(Riot::SWCHA, 0x00);
  EXPECT_EQ(read(Riot::SWCHA), 0xEE) << "a write to input bits changes nothing the program reads";
  Memory::write(Riot::CTLSWA, 0xF0);
  EXPECT_EQ(read(Riot::CTLSWA), 0xF0);
  EXPECT_EQ(read(Riot::SWCHA), 0x0E) << "outputs read as written, inputs as the stick";
  Memory::write(Riot::SWCHA, 0x50);
  EXPECT_EQ(read(Riot::SWCHA), 0x5E);
  Riot::setInput(MachineInput{});
  EXPECT_EQ(read(Riot::SWCHA), 0x5F) << "a new frame keeps the outputs";
  Memory::write(Riot::CTLSWB, 0x01);
  Memory::write(Riot::SWCHB, 0x00);
  EXPECT_EQ(read(Riot::SWCHB), 0xFE);
  EXPECT_EQ(read(Riot::CTLSWB), 0x01);
}

TEST_F(RiotTest, ResetTurnsEveryPortBitBackIntoAnInput) {
  twoButtonMode();
  Memory::write(Riot::CTLSWA, 0xFF);
  Riot::setInput(pressed({CONSOLE_SELECT, J1_FIRE1}));
  Riot::resetPorts();
  EXPECT_EQ(read(Riot::CTLSWA), 0x00);
  EXPECT_EQ(read(Riot::SWCHA), 0xFF);
  EXPECT_EQ(read(Riot::SWCHB), 0xFD) << "the switches are still held";
  EXPECT_EQ(read(INPT4), 0x00) << "one-button mode after reset";
}

TEST_F(RiotTest, VblankGroundsThePotsAndLatchesTheTriggers) {
  twoButtonMode();
  Riot::setInput(pressed({J1_FIRE1}));
  Memory::write(Tia::VBLANK, 0x80);
  EXPECT_EQ(read(INPT1), 0x00) << "grounded";
  Memory::write(Tia::VBLANK, 0x00);
  EXPECT_EQ(read(INPT1), 0x80);

  SetUp();
  Memory::write(Tia::VBLANK, 0x40);
  Riot::setInput(pressed({J2_FIRE2}));
  EXPECT_EQ(read(INPT5), 0x00);
  Riot::setInput(MachineInput{});
  EXPECT_EQ(read(INPT5), 0x00) << "the latch holds the low it saw";
  EXPECT_EQ(read(INPT4), 0x80);
  Memory::write(Tia::VBLANK, 0x00);
  EXPECT_EQ(read(INPT5), 0x80) << "clearing bit 6 frees the latch";
}

TEST_F(RiotTest, InputRegistersIgnoreWrites) {
  twoButtonMode();
  Riot::setInput(pressed({J1_FIRE2}));
  for (uint16_t address = INPT0; address <= INPT5; ++address) Memory::write(address, 0x55);
  EXPECT_EQ(read(INPT0), 0x80);
  EXPECT_EQ(read(INPT1), 0x00);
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
  for (int i = 0; i < 159; ++i) Riot::updateTimer(4);  // 640 cycles in all
  EXPECT_EQ(at(Memory::INTIM), 0);
  EXPECT_EQ(at(Memory::TIMER_FLAG) & 0x80, 0x80);
  runCycles({2});
  EXPECT_EQ(at(Memory::INTIM), 62);
}

TEST_F(RiotTest, ZeroExpiresAtTheNextUpdate) {
  for (uint16_t timerRegister : {0x0294, 0x0295, 0x0296, 0x0297}) {
    Memory::reset();
    Riot::writeTimer(timerRegister, 0);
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
  EXPECT_EQ(at(Memory::INTIM), 0);
  EXPECT_LT(Riot::timer.clocks, -255);
}

}  // namespace
