#include "Machine.h"

#include <gtest/gtest.h>

#include "Bios.h"
#include "Cartridge.h"
#include "Cpu.h"
#include "Memory.h"
#include "TestSupport.h"

namespace {

using test::Bytes;

constexpr uint16_t START = 0xC000;

// Counts loop passes in the 16-bit number at 0x80 (low) and 0x81 (high).
const Bytes COUNT_AND_WSYNC = {
    0xE6, 0x80,        // C000 INC $80
    0xD0, 0x02,        // C002 BNE $C006
    0xE6, 0x81,        // C004 INC $81
    0x85, 0x24,        // C006 STA WSYNC
    0x4C, 0x00, 0xC0,  // C008 JMP $C000
};
const Bytes COUNT_ONLY = {
    0xE6, 0x80,        // C000 INC $80
    0xD0, 0xFC,        // C002 BNE $C000
    0xE6, 0x81,        // C004 INC $81
    0x4C, 0x00, 0xC0,  // C006 JMP $C000
};

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { Bios::enabled = false; }
  void TearDown() override {
    Bios::enabled = false;
    Bios::release();
  }

  void start(const Bytes& program, uint32_t flags = 0) {
    Bytes image = test::makeA78(test::makeRom(0xC000, START, program));
    ASSERT_TRUE(Cartridge::loadData(image.data(), uint32_t(image.size())));
    Cartridge::info.flags = flags;
    Machine::reset();
  }

  static unsigned count() { return Memory::base()[0x80] | (Memory::base()[0x81] << 8); }
  static void runFrames(int frames) {
    for (int i = 0; i < frames; ++i) Machine::runFrame(MachineInput{});
  }
  static void turnOnCheapDma() {
    // Zone entries of zeros: one-line zones whose lists start with an end marker.
    Memory::base()[0x2C] = 0x18;  // DPPH
    Memory::base()[0x30] = 0x00;  // DPPL
    Memory::base()[0x3C] = 0x40;  // CTRL: DMA on
  }
};

TEST_F(MachineTest, WsyncEndsTheLineSoEachLineRunsOnePass) {
  start(COUNT_AND_WSYNC);
  runFrames(1);
  EXPECT_EQ(count(), 262u);
  runFrames(2);
  EXPECT_EQ(count(), 3 * 262u);
  EXPECT_EQ(Memory::base()[0x24], 0);  // the frame loop clears a honoured WSYNC
}

TEST_F(MachineTest, IgnoredWsyncStaysSetAndLinesRunFull) {
  start(COUNT_AND_WSYNC, CART_FLAG_IGNORE_WSYNC);
  runFrames(1);
  EXPECT_GT(count(), 262u * 5);
  EXPECT_NE(Memory::base()[0x24], 0);
}

TEST_F(MachineTest, WsyncWritesCanBeSwitchedOff) {
  start(COUNT_AND_WSYNC, CART_FLAG_NO_WSYNC_WRITE);
  runFrames(1);
  EXPECT_GT(count(), 262u * 5);
  EXPECT_EQ(Memory::base()[0x24], 0);
}

TEST_F(MachineTest, DmaCostIsChargedOnlyWithCycleStealing) {
  start(COUNT_ONLY);
  runFrames(1);
  unsigned withoutDma = count();

  start(COUNT_ONLY);
  turnOnCheapDma();
  runFrames(1);
  EXPECT_EQ(count(), withoutDma);  // bit 0x01 clear: every line gives 456 clocks

  start(COUNT_ONLY, CART_FLAG_CYCLE_STEALING);
  turnOnCheapDma();
  runFrames(1);
  // 243 DMA lines of 31 clocks (38 on the first) are about 7540 clocks, and a
  // pass of the loop takes 8 cycles, 32 clocks: some 235 passes fewer.
  EXPECT_NEAR(double(withoutDma - count()), 235.0, 3.0);
}

TEST_F(MachineTest, MstatShowsVerticalBlankAfterTheLastDmaLine) {
  start(COUNT_ONLY);
  EXPECT_EQ(Memory::base()[0x28], 0x00);
  runFrames(1);
  EXPECT_EQ(Memory::base()[0x28], 0x80);
}

TEST_F(MachineTest, ResetStartsAtTheResetVectorOfWhatIsMapped) {
  start(COUNT_ONLY);
  EXPECT_EQ(Cpu::registers.pc, START);
  EXPECT_EQ(Cpu::registers.p, 0x26);
  EXPECT_EQ(Machine::state.cycle_counter, 6u);
  EXPECT_TRUE(Machine::active());

  test::TempDir dir;
  Bytes bios(4096, 0xEA);
  bios[4096 - 4] = 0x00;  // reset vector 0xF000
  bios[4096 - 3] = 0xF0;
  test::writeFile(dir.file("bios.rom"), bios);
  ASSERT_TRUE(Bios::load(dir.file("bios.rom")));
  Bios::enabled = true;
  Machine::reset();
  EXPECT_EQ(Cpu::registers.pc, 0xF000);
  Memory::write(0x0001, 22);  // the boot ROM hands over to the cartridge
  EXPECT_EQ(Memory::base()[0xFFFD], 0xC0);
}

TEST_F(MachineTest, ResetWithoutACartridgeChangesNothing) {
  start(COUNT_ONLY);
  runFrames(1);
  unsigned before = count();
  Cartridge::release();
  Machine::reset();
  EXPECT_TRUE(Machine::active());
  EXPECT_EQ(count(), before);
  runFrames(1);  // still runs on the old memory
  EXPECT_GT(count(), before);
}

TEST_F(MachineTest, PauseWorksOnlyWhileActiveAndResetClearsIt) {
  start(COUNT_ONLY);
  Machine::pause(1);
  EXPECT_TRUE(Machine::paused());
  Machine::reset();
  EXPECT_FALSE(Machine::paused());
  Machine::close();
  EXPECT_FALSE(Machine::active());
  Machine::pause(1);
  EXPECT_FALSE(Machine::paused());
}

TEST_F(MachineTest, FrameCounterWrapsAtTheFrameRate) {
  start(COUNT_ONLY);
  runFrames(59);
  EXPECT_EQ(Machine::state.frame_counter, 59);
  runFrames(1);
  EXPECT_EQ(Machine::state.frame_counter, 0);
}

TEST_F(MachineTest, InputReachesThePortsAtTheStartOfTheFrame) {
  start(COUNT_ONLY);
  MachineInput input{};
  input[J1_UP] = 1;
  Machine::runFrame(input);
  EXPECT_EQ(Memory::base()[Memory::SWCHA], 0xEF);
}

}  // namespace
