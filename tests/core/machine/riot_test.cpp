// The RIOT's ports and the TIA's input ports as a program reads them through
// the bus: the direction registers, the joystick wiring in one- and two-button
// mode, the pot dump and the trigger latch; then the interval timer.
#include <gtest/gtest.h>

#include "Cartridge.h"
#include "Console.h"
#include "Memory.h"
#include "Ports.h"
#include "Riot.h"
#include "SaveState.h"
#include "TestSupport.h"
#include "Tia.h"

namespace {

using test::console;

constexpr uint16_t INPT0 = 0x08, INPT1 = 0x09, INPT2 = 0x0A, INPT3 = 0x0B, INPT4 = 0x0C, INPT5 = 0x0D;

class RiotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console().memory.reset();
    console().riot.timer = RiotTimer{};
    console().cartridge.info = CartridgeInfo{};
    console().ports.setOverride(0, Ports::AUTO);
    console().ports.setOverride(1, Ports::AUTO);
    console().riot.resetPorts();
  }
  uint8_t at(uint16_t address) { return console().memory.base()[address]; }
  static uint8_t read(uint16_t address) { return console().memory.read(address); }
  static MachineInput pressed(std::initializer_list<MachineKey> keys) {
    MachineInput input{};
    for (MachineKey key : keys) input[key] = 1;
    return input;
  }
  // As games do at start-up: SWCHB bits 2 and 4 outputs, written 0.
  static void twoButtonMode() {
    console().memory.write(Riot::CTLSWB, 0x14);
    console().memory.write(Riot::SWCHB, 0x00);
  }
};

TEST_F(RiotTest, NothingPressedGivesIdlePorts) {
  console().riot.setInput(MachineInput{});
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
      {false, J1_RIGHT, Riot::SWCHA, 0x7F},
      {false, J1_LEFT, Riot::SWCHA, 0xBF},
      {false, J1_DOWN, Riot::SWCHA, 0xDF},
      {false, J1_UP, Riot::SWCHA, 0xEF},
      {false, J2_RIGHT, Riot::SWCHA, 0xF7},
      {false, J2_LEFT, Riot::SWCHA, 0xFB},
      {false, J2_DOWN, Riot::SWCHA, 0xFD},
      {false, J2_UP, Riot::SWCHA, 0xFE},
      {false, CONSOLE_RESET, Riot::SWCHB, 0xFE},
      {false, CONSOLE_SELECT, Riot::SWCHB, 0xFD},
      {false, CONSOLE_PAUSE, Riot::SWCHB, 0xF7},
      {false, LEFT_DIFFICULTY, Riot::SWCHB, 0xBF},
      {false, RIGHT_DIFFICULTY, Riot::SWCHB, 0x7F},
      // One-button mode: either button pulls the shared trigger low; the pot lines stay idle.
      {false, J1_FIRE1, INPT4, 0x00},
      {false, J1_FIRE2, INPT4, 0x00},
      {false, J1_FIRE1, INPT1, 0x00},
      {false, J1_FIRE2, INPT0, 0x00},
      {false, J2_FIRE1, INPT5, 0x00},
      {false, J2_FIRE2, INPT5, 0x00},
      {false, J1_FIRE1, INPT5, 0x80},
      {false, J2_FIRE1, INPT4, 0x80},
      // Two-button mode: the main fire key is the left button (INPT1/INPT3),
      // the second the right (INPT0/INPT2), both high while pressed; the
      // trigger stays high.
      {true, J1_FIRE1, INPT1, 0x80},
      {true, J1_FIRE1, INPT0, 0x00},
      {true, J1_FIRE1, INPT4, 0x80},
      {true, J1_FIRE2, INPT0, 0x80},
      {true, J1_FIRE2, INPT1, 0x00},
      {true, J1_FIRE2, INPT4, 0x80},
      {true, J2_FIRE1, INPT3, 0x80},
      {true, J2_FIRE2, INPT2, 0x80},
      {true, J2_FIRE1, INPT5, 0x80},
      {true, J2_FIRE1, INPT1, 0x00},
      // SWCHB's output bits read back as written (0 for the two-button lines).
      {true, CONSOLE_RESET, Riot::SWCHB, 0xEA},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.two_button) twoButtonMode();
    console().riot.setInput(pressed({c.key}));
    EXPECT_EQ(read(c.address), c.expected)
        << MACHINE_KEY_NAMES[c.key] << (c.two_button ? " two-button" : " one-button") << " at " << c.address;
  }
}

TEST_F(RiotTest, ButtonModeIsChosenPerPort) {
  console().memory.write(Riot::CTLSWB, 0x14);
  console().memory.write(Riot::SWCHB, 0x10);  // left port two-button, right port one-button
  console().riot.setInput(pressed({J1_FIRE1, J2_FIRE1}));
  EXPECT_EQ(read(INPT1), 0x80);
  EXPECT_EQ(read(INPT4), 0x80);
  EXPECT_EQ(read(INPT3), 0x00);
  EXPECT_EQ(read(INPT5), 0x00);
  console().memory.write(Riot::CTLSWB, 0x00);  // both lines back to inputs: one-button mode again
  EXPECT_EQ(read(INPT1), 0x00);
  EXPECT_EQ(read(INPT4), 0x00);
}

TEST_F(RiotTest, DirectionRegisterSplitsPortAIntoOutputsAndInputs) {
  console().riot.setInput(pressed({J1_UP, J2_UP}));
  console().memory.write(Riot::SWCHA, 0x00);
  EXPECT_EQ(read(Riot::SWCHA), 0xEE) << "a write to input bits changes nothing the program reads";
  console().memory.write(Riot::CTLSWA, 0xF0);
  EXPECT_EQ(read(Riot::CTLSWA), 0xF0);
  EXPECT_EQ(read(Riot::SWCHA), 0x0E) << "outputs read as written, inputs as the stick";
  console().memory.write(Riot::SWCHA, 0x50);
  EXPECT_EQ(read(Riot::SWCHA), 0x5E);
  console().riot.setInput(MachineInput{});
  EXPECT_EQ(read(Riot::SWCHA), 0x5F) << "a new frame keeps the outputs";
  console().memory.write(Riot::CTLSWB, 0x01);
  console().memory.write(Riot::SWCHB, 0x00);
  EXPECT_EQ(read(Riot::SWCHB), 0xFE);
  EXPECT_EQ(read(Riot::CTLSWB), 0x01);
}

TEST_F(RiotTest, ResetTurnsEveryPortBitBackIntoAnInput) {
  twoButtonMode();
  console().memory.write(Riot::CTLSWA, 0xFF);
  console().riot.setInput(pressed({CONSOLE_SELECT, J1_FIRE1}));
  console().riot.resetPorts();
  EXPECT_EQ(read(Riot::CTLSWA), 0x00);
  EXPECT_EQ(read(Riot::SWCHA), 0xFF);
  EXPECT_EQ(read(Riot::SWCHB), 0xFD) << "the switches are still held";
  EXPECT_EQ(read(INPT4), 0x00) << "one-button mode after reset";
}

TEST_F(RiotTest, VblankGroundsThePotsAndLatchesTheTriggers) {
  twoButtonMode();
  console().riot.setInput(pressed({J1_FIRE1}));
  console().memory.write(Tia::VBLANK, 0x80);
  EXPECT_EQ(read(INPT1), 0x00) << "grounded";
  console().memory.write(Tia::VBLANK, 0x00);
  EXPECT_EQ(read(INPT1), 0x80);

  SetUp();
  console().memory.write(Tia::VBLANK, 0x40);
  console().riot.setInput(pressed({J2_FIRE2}));
  EXPECT_EQ(read(INPT5), 0x00);
  console().riot.setInput(MachineInput{});
  EXPECT_EQ(read(INPT5), 0x00) << "the latch holds the low it saw";
  EXPECT_EQ(read(INPT4), 0x80);
  console().memory.write(Tia::VBLANK, 0x00);
  EXPECT_EQ(read(INPT5), 0x80) << "clearing bit 6 frees the latch";
}

TEST_F(RiotTest, InputRegistersIgnoreWrites) {
  twoButtonMode();
  console().riot.setInput(pressed({J1_FIRE2}));
  for (uint16_t address = INPT0; address <= INPT5; ++address) console().memory.write(address, 0x55);
  EXPECT_EQ(read(INPT0), 0x80);
  EXPECT_EQ(read(INPT1), 0x00);
}

TEST_F(RiotTest, SaveStateKeepsTheButtonModeAndThePortOutputs) {
  // A program that sets two-button mode and port A's outputs, then loops.
  const test::Bytes program = {0xA9, 0x14, 0x8D, 0x83, 0x02,  // lda #$14, sta CTLSWB
                               0xA9, 0x00, 0x8D, 0x82, 0x02,  // lda #0, sta SWCHB
                               0xA9, 0xF0, 0x8D, 0x81, 0x02,  // lda #$F0, sta CTLSWA
                               0xA9, 0x60, 0x8D, 0x80, 0x02,  // lda #$60, sta SWCHA
                               0x4C, 0x14, 0xF0};             // jmp *
  const test::Bytes image = test::makeA78(test::makeRom(0x8000, 0xF000, program));
  ASSERT_TRUE(console().cartridge.loadData(image.data(), uint32_t(image.size())));
  console().reset();
  console().runFrame(MachineInput{});
  test::TempDir dir;
  ASSERT_TRUE(SaveState::save(console(), dir.file("ports.sta")));

  console().reset();  // every port bit an input again
  ASSERT_FALSE(console().riot.twoButtonMode(0));
  ASSERT_TRUE(SaveState::load(console(), dir.file("ports.sta")));
  EXPECT_TRUE(console().riot.twoButtonMode(0));
  EXPECT_TRUE(console().riot.twoButtonMode(1));
  EXPECT_EQ(read(Riot::CTLSWA), 0xF0);
  EXPECT_EQ(read(Riot::SWCHA), 0x6F);
}

// Counts cycles through the timer as the frame loop does, one instruction at a time.
void runCycles(std::initializer_list<uint8_t> instructions) {
  for (uint8_t cycles : instructions) console().riot.updateTimer(cycles);
}

TEST_F(RiotTest, TimerCountsDownThenShowsCyclesSinceExpiry) {
  console().memory.write(0x0296, 10);  // 64 cycles a count
  EXPECT_TRUE(console().riot.timer.running);
  runCycles({4});  // the writing STA absolute
  EXPECT_EQ(console().riot.peekTimer(Memory::INTIM), 9);
  for (int i = 0; i < 159; ++i) console().riot.updateTimer(4);  // 640 cycles in all
  EXPECT_EQ(console().riot.peekTimer(Memory::INTIM), 0);
  EXPECT_EQ(console().riot.peekTimer(Memory::TIMER_FLAG) & 0x80, 0x80);
  runCycles({2});
  EXPECT_EQ(console().riot.peekTimer(Memory::INTIM), 62);
}

TEST_F(RiotTest, ZeroExpiresAtTheNextUpdate) {
  for (uint16_t timerRegister : {0x0294, 0x0295, 0x0296, 0x0297}) {
    console().memory.reset();
    console().riot.writeTimer(timerRegister, 0);
    runCycles({2});
    EXPECT_EQ(console().riot.peekTimer(Memory::INTIM), 0) << timerRegister;
    EXPECT_EQ(console().riot.peekTimer(Memory::TIMER_FLAG), 0x80) << timerRegister;
  }
}

TEST_F(RiotTest, UpperRegistersAreTheSameTimers) {
  console().memory.write(0x029E, 3);
  EXPECT_EQ(console().riot.timer.interval, 64);
  EXPECT_EQ(console().riot.timer.clocks, 192);
  console().memory.write(0x029F, 1);
  EXPECT_EQ(console().riot.timer.interval, 1024);
}

TEST_F(RiotTest, TimerStopsOnceItHasRunFarPastExpiry) {
  console().riot.writeTimer(0x0297, 1);  // 1024 cycles
  for (int i = 0; i < 512; ++i) console().riot.updateTimer(2);
  EXPECT_TRUE(console().riot.timer.expired);
  EXPECT_EQ(console().riot.peekTimer(Memory::INTIM), 0);
  console().riot.updateTimer(2);
  EXPECT_EQ(console().riot.peekTimer(Memory::INTIM),
            0xFE);  // the low byte of 1022: counting down from the interval
  while (console().riot.timer.running) console().riot.updateTimer(100);
  EXPECT_EQ(console().riot.peekTimer(Memory::INTIM), 0);
  EXPECT_LT(console().riot.timer.clocks, -255);
}

// The count a program reads, against a timer that stores its count after
// every step as the console's own register would show it: the same reads
// through instructions, held stretches, rewrites (into every register, with
// every kind of value), expiries, stops and memory resets.
struct StoredCountTimer {
  bool running = false;
  int32_t clocks = 0;
  int32_t interval = 1;
  bool expired = false;
  uint8_t count = 0, flag = 0;
  void write(uint16_t timerRegister, uint8_t value) {
    static constexpr int32_t INTERVALS[4] = {1, 8, 64, 1024};
    interval = INTERVALS[timerRegister & 3];
    running = true;
    clocks = int32_t(value) * interval;
    expired = false;
  }
  void step(uint32_t cycles) {
    if (!running) return;
    clocks -= int32_t(cycles);
    if (!expired) {
      if (clocks > 0) {
        count = uint8_t(clocks / interval);
      } else {
        clocks = interval;
        count = 0;
        expired = true;
        flag |= 0x80;
      }
    } else if (clocks >= -255) {
      count = uint8_t(clocks & 0xFF);
    } else {
      count = 0;
      running = false;
    }
  }
  // A held stretch of Maria clocks, in steps of at most 8 cycles.
  uint8_t held = 0;
  void hold(uint32_t mariaClocks) {
    mariaClocks += held;
    held = uint8_t(mariaClocks % 4);
    for (uint32_t cycles = mariaClocks / 4; cycles > 0 && running; cycles -= cycles < 8 ? cycles : 8)
      step(cycles < 8 ? cycles : 8);
  }
};

TEST_F(RiotTest, TimerReadsMatchACountStoredAfterEveryStep) {
  StoredCountTimer model;
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  int reads = 0, expiries = 0, stops = 0;
  for (int i = 0; i < 200000; ++i) {
    const uint32_t action = next(1000);
    if (action < 6) {
      const uint16_t timerRegister = uint16_t(0x0294 + next(4) + (next(2) ? 8 : 0));
      const uint8_t value = next(4) == 0 ? uint8_t(next(3)) : uint8_t(next(256));
      console().memory.write(timerRegister, value);
      model.write(timerRegister, value);
      model.step(4);  // the writing STA absolute
      console().riot.updateTimer(4);
    } else if (action < 7) {
      console().memory.reset();  // the timer survives; the array's count and flag are cleared
      model.count = model.flag = 0;
    } else if (action < 60) {
      const uint32_t clocks = next(900);
      console().riot.passClocks(clocks);
      model.hold(clocks);
    } else if (action < 400) {
      const bool flagRead = next(2);
      const uint16_t address = uint16_t(Memory::INTIM + next(2) * 2 + (flagRead ? 1 : 0));
      const uint8_t expected = flagRead ? model.flag : model.count;
      model.flag &= 0x7F;
      ASSERT_EQ(console().memory.read(address), expected)
          << "step " << i << ", address " << std::hex << address;
      ++reads;
      model.step(4);
      if (console().riot.timer.running) console().riot.updateTimer(4);
    } else {
      const uint8_t cycles = uint8_t(2 + next(6));
      const bool wasExpired = model.expired, wasRunning = model.running;
      model.step(cycles);
      if (console().riot.timer.running) console().riot.updateTimer(cycles);
      expiries += !wasExpired && model.expired;
      stops += wasRunning && !model.running;
    }
  }
  EXPECT_GT(reads, 50000);
  EXPECT_GT(expiries, 100);
  EXPECT_GT(stops, 10);
}

}  // namespace
