// Save states of the project's cartridges: a machine saved, loaded over a
// machine that went elsewhere, and run on must match the machine that was
// never interrupted, in memory, registers, picture and timer, frame after
// frame. Each case saves the machine in a state only a complete save keeps:
// a halted processor, a PAL machine loaded while the setting forces NTSC,
// a timer between whole processor cycles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Korvaxeon.h"
#include "TestSupport.h"

#ifndef KORVAXEON_CARTS_DIR
#error "carts/CMakeLists.txt defines where the cartridges are built"
#endif

namespace {

struct Snapshot {
  std::vector<uint8_t> memory;
  CpuRegisters cpu;
  bool halted;
  TvSystem system;
  uint64_t picture;
  RiotTimer timer;
};

Snapshot take() {
  Console& console = test::console();
  return {std::vector<uint8_t>(console.memory.base(), console.memory.base() + Memory::ADDRESS_SPACE_SIZE),
          console.cpu.registers,
          console.cpu.halted(),
          console.region.state.system,
          console.maria.pictureHash(),
          console.riot.timer};
}

void runFrames(uint32_t frames) {
  Console& console = test::console();
  for (uint32_t frame = 0; frame < frames; ++frame) console.runFrame(MachineInput{});
}

void expectSame(const Snapshot& expected, const Snapshot& actual) {
  EXPECT_EQ(actual.memory, expected.memory);
  EXPECT_EQ(actual.cpu.a, expected.cpu.a);
  EXPECT_EQ(actual.cpu.x, expected.cpu.x);
  EXPECT_EQ(actual.cpu.y, expected.cpu.y);
  EXPECT_EQ(actual.cpu.p, expected.cpu.p);
  EXPECT_EQ(actual.cpu.s, expected.cpu.s);
  EXPECT_EQ(actual.cpu.pc, expected.cpu.pc);
  EXPECT_EQ(actual.halted, expected.halted);
  EXPECT_EQ(actual.system, expected.system);
  EXPECT_EQ(actual.picture, expected.picture);
  EXPECT_EQ(actual.timer.clocks, expected.timer.clocks);
  EXPECT_EQ(actual.timer.held_clocks, expected.timer.held_clocks);
}

class SaveStateCartridges : public ::testing::Test {
 protected:
  void SetUp() override { test::console().bios.enabled = false; }
  void TearDown() override { test::console().setRegion(RegionChoice::Auto); }
  test::TempDir dir;
};

TEST_F(SaveStateCartridges, ALoadedStateRunsOnAsTheSavedMachine) {
  Console& console = test::console();
  struct Case {
    const char* name;
    const char* cartridge;
    uint32_t frames_before;   // run before the save
    uint32_t frames_after;    // run after it, and after the load
    RegionChoice elsewhere;   // the setting the machine runs on between the two
    bool (*shows)(Console&);  // what the saved machine must be in for the case to prove anything
  };
  const Case cases[] = {
      {"a halted processor", "halt.a78", 12, 20, RegionChoice::Auto,
       [](Console& console) { return console.cpu.halted(); }},
      {"a PAL machine over an NTSC one", "pal.a78", 30, 20, RegionChoice::Ntsc,
       [](Console& console) { return console.region.state.system == TvSystem::Pal; }},
      {"the timer between whole cycles", "timer.a78", 7, 10, RegionChoice::Auto,
       [](Console& console) { return console.riot.timer.held_clocks != 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console.setRegion(RegionChoice::Auto);
    console.riot.timer = RiotTimer{};  // as at power-on: the timer outlives resets, and the last case's stays
    ASSERT_TRUE(console.loadCartridge(std::string(KORVAXEON_CARTS_DIR) + "/" + c.cartridge));
    runFrames(c.frames_before);
    ASSERT_TRUE(c.shows(console));
    const uint8_t savedHeld = console.riot.timer.held_clocks;
    const std::string file = dir.file(std::string(c.cartridge) + ".sta");
    ASSERT_TRUE(SaveState::save(console, file));
    runFrames(c.frames_after);
    const Snapshot uninterrupted = take();

    // The machine goes elsewhere: a reset on the other setting, frames run,
    // its timer wherever the running game left it.
    console.setRegion(c.elsewhere);
    console.reset();
    runFrames(3);
    console.riot.timer.held_clocks = uint8_t((savedHeld + 1) % Console::CLOCKS_PER_CYCLE);

    ASSERT_TRUE(SaveState::load(console, file));
    runFrames(c.frames_after);
    expectSame(uninterrupted, take());
  }
}

}  // namespace
