// carts/tests/halt.s through the runner in-process: after its halting opcode
// the processor stays stopped, deaf to the display-list interrupts, while the
// frame loop keeps Maria, the TIA and the timer going; a reset restarts it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Korvaxeon.h"
#include "Runner.h"
#include "TestSupport.h"

namespace {

constexpr uint16_t FRAMES = 0x2280;  // frames the main loop counted
constexpr uint16_t NMIS = 0x2290;    // interrupts the handler took
constexpr uint8_t HALT_FRAME = 10;
constexpr uint8_t HALTED_COLOUR = 0x46;
constexpr uint8_t HALTING_OPCODE = 0x02;

const uint8_t* ram() { return test::console().memory.base(); }

void play(uint32_t frames) {
  const std::string cartridge = std::string(KORVAXEON_CARTS_DIR) + "/halt.a78";
  const std::string count = std::to_string(frames);
  const char* argv[] = {"korvaxeon-run", "--frames", count.c_str(), cartridge.c_str()};
  FILE* output = std::tmpfile();
  ASSERT_EQ(runner::runCommandLine(test::console(), 4, argv, output, output), runner::EXIT_OK);
  std::fclose(output);
}

int sampleChanges() {
  Console& console = test::console();
  int changes = 0;
  for (int i = 1; i < SAMPLES_PER_FRAME; ++i) changes += console.tia.samples[i] != console.tia.samples[i - 1];
  return changes;
}

uint16_t interruptsTaken() { return uint16_t(ram()[NMIS] | ram()[NMIS + 1] << 8); }

// Every picture row is the colour set just before the halt: Maria drew it,
// and no interrupt handler painted over it.
void expectHaltedPicture() {
  Console& console = test::console();
  for (int row = FIRST_PICTURE_ROW; row <= LAST_PICTURE_ROW; ++row)
    for (int x = 0; x < FRAME_BUFFER_COLUMNS; ++x)
      ASSERT_EQ(console.maria.frameBuffer[row][x], HALTED_COLOUR) << "row " << row << ", column " << x;
}

TEST(HaltCartridge, AHaltedProcessorLeavesTheFrameRunning) {
  Console& console = test::console();
  play(HALT_FRAME + 2);
  ASSERT_TRUE(console.cpu.halted());
  EXPECT_EQ(ram()[FRAMES], HALT_FRAME);
  EXPECT_EQ(ram()[console.cpu.registers.pc], HALTING_OPCODE);
  expectHaltedPicture();
  const uint16_t interrupts = interruptsTaken();
  EXPECT_GT(interrupts, 0) << "the interrupts never ran, not even before the halt";

  // One frame more: the timer and the tone go on, no interrupt is taken.
  const uint8_t timer = ram()[Memory::INTIM];
  MachineInput input{};
  console.runFrame(input);
  EXPECT_NE(ram()[Memory::INTIM], timer) << "the timer stopped with the processor";
  EXPECT_GT(sampleChanges(), 20) << "the TIA's tone stopped";
  EXPECT_EQ(interruptsTaken(), interrupts);

  // Many frames more: still stopped, the picture still up.
  for (int frame = 0; frame < 30; ++frame) console.runFrame(input);
  EXPECT_TRUE(console.cpu.halted());
  EXPECT_EQ(ram()[FRAMES], HALT_FRAME);
  EXPECT_EQ(interruptsTaken(), interrupts);
  expectHaltedPicture();

  // Only the reset restarts it, and the main loop counts again.
  console.reset();
  EXPECT_FALSE(console.cpu.halted());
  for (int frame = 0; frame < 5; ++frame) console.runFrame(input);
  EXPECT_FALSE(console.cpu.halted());
  EXPECT_GE(ram()[FRAMES], 3);
}

}  // namespace
