// The frame loop runs the processor in runs of instructions (Cpu::runUntil),
// the registers held in the host's registers and the line's clock and the
// RIOT timer brought up to date only when a chip is reached; a traced frame
// steps every instruction alone. Both must give the same machine: the same
// state, byte for byte, and the same picture after every frame. The
// cartridges between them read the timer in every interval and across WSYNC
// waits and DMA, take display-list interrupts, halt the processor, switch
// banks, drive a POKEY, talk to a SaveKey and read the controllers.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Korvaxeon.h"

#ifndef KORVAXEON_CARTS_DIR
#error "carts/CMakeLists.txt defines where the cartridges are built"
#endif

namespace {

constexpr int FRAMES = 90;

void stepEveryInstruction(void*) {}

struct Played {
  std::unique_ptr<Console> console = std::make_unique<Console>();
  std::vector<uint8_t> state;
};

// The inputs of frame: the fire button and the stick now and then, so that
// the programs that read the controllers take their other branches too.
MachineInput inputOf(int frame) {
  MachineInput input{};
  input[J1_FIRE1] = (frame / 7) % 2;
  input[J1_RIGHT] = (frame / 11) % 2;
  return input;
}

TEST(ProcessorRuns, GiveTheMachineThatSingleStepsGive) {
  const char* const CARTS[] = {"busy",      "timer",   "timerpoll", "dli",          "halt", "haltram",
                               "pokey0450", "bankset", "rambanks",  "supergame512", "hsc",  "mirrorram",
                               "savekey",   "paddles", "lightgun",  "buttons",      "pal"};
  for (const char* name : CARTS) {
    SCOPED_TRACE(name);
    const std::string file = std::string(KORVAXEON_CARTS_DIR) + "/" + name + ".a78";
    Played runs, steps;
    ASSERT_TRUE(runs.console->loadCartridge(file));
    ASSERT_TRUE(steps.console->loadCartridge(file));
    steps.console->setTraceHook(&stepEveryInstruction, nullptr);
    const uint32_t size = runs.console->stateSize();
    ASSERT_GT(size, 0u);
    runs.state.resize(size);
    steps.state.resize(size);
    for (int frame = 0; frame < FRAMES; ++frame) {
      runs.console->runFrame(inputOf(frame));
      steps.console->runFrame(inputOf(frame));
      ASSERT_EQ(runs.console->saveState(runs.state.data(), size), size);
      ASSERT_EQ(steps.console->saveState(steps.state.data(), size), size);
      ASSERT_EQ(runs.console->maria.pictureHash(), steps.console->maria.pictureHash()) << "frame " << frame;
      ASSERT_TRUE(runs.state == steps.state) << "frame " << frame;
    }
  }
}

}  // namespace
