#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Cartridge.h"
#include "Memory.h"
#include "TestSupport.h"

namespace {

using test::console;

class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { console().memory.reset(); }
  uint8_t at(uint16_t address) { return console().memory.base()[address]; }
};

TEST_F(MemoryTest, ResetClearsAndProtectsTheTopOfMemory) {
  const uint8_t* flags = console().memory.readOnlyFlags();
  EXPECT_EQ(flags[0x0000], 0);
  EXPECT_EQ(flags[0x3FFF], 0);
  EXPECT_EQ(flags[0x4000], 1);
  EXPECT_EQ(flags[0xFFFF], 1);
  EXPECT_EQ(at(0x1234), 0);
}

// Zero can stand for "no mirror" because no case mirrors to address 0x0000.
struct MirrorCase {
  uint16_t written;
  uint16_t mirror;  // 0 when only the written byte changes
};

TEST_F(MemoryTest, RamPagesAreMirrored) {
  const MirrorCase cases[] = {
      {0x0080, 0x2080}, {0x20C0, 0x00C0}, {0x21FF, 0x01FF}, {0x0140, 0x2140}, {0x0100, 0},
      {0x013F, 0},      {0x1800, 0},      {0x2000, 0},      {0x2200, 0},
  };
  for (const MirrorCase& c : cases) {
    console().memory.reset();
    console().memory.write(c.written, 0x55);
    EXPECT_EQ(at(c.written), 0x55) << std::hex << c.written;
    int changed = 0;
    for (uint32_t a = 0; a < 0x4000; ++a) changed += at(uint16_t(a)) != 0;
    EXPECT_EQ(changed, c.mirror ? 2 : 1) << std::hex << c.written;
    if (c.mirror) {
      EXPECT_EQ(at(c.mirror), 0x55) << std::hex << c.written;
    }
  }
}

// SWCHB and CTLSWB take writes as the RIOT's output latch and direction register (riot_test).
TEST_F(MemoryTest, InputPortsIgnoreProcessorWrites) {
  for (uint16_t address : {0x0008, 0x000A, 0x000D}) {
    console().memory.write(address, 0xAA);
    EXPECT_EQ(at(address), 0) << std::hex << address;
  }
}

TEST_F(MemoryTest, WsyncStoresOneWhateverIsWritten) {
  console().memory.write(Memory::WSYNC, 0x00);
  EXPECT_EQ(at(Memory::WSYNC), 1);
}

TEST_F(MemoryTest, ReadOnlyAddressesKeepTheirBytes) {
  console().memory.write(0x4000, 0x12);
  console().memory.write(0xFFFF, 0x34);
  EXPECT_EQ(at(0x4000), 0);
  EXPECT_EQ(at(0xFFFF), 0);
}

TEST_F(MemoryTest, TimerFlagIsClearedByReadingIt) {
  console().memory.base()[Memory::INTIM] = 0x42;
  console().memory.base()[Memory::TIMER_FLAG] = 0x80;
  EXPECT_EQ(console().memory.read(0x0285), 0x80);
  EXPECT_EQ(console().memory.read(0x0285), 0x00);
  console().memory.base()[Memory::TIMER_FLAG] = 0x80;
  EXPECT_EQ(console().memory.read(0x0286), 0x42);  // INTIM's mirror
  EXPECT_EQ(at(Memory::TIMER_FLAG), 0x00);
}

TEST_F(MemoryTest, MapRomCopiesWholeUnitsAndRefusesBlocksPastTheTop) {
  std::vector<uint8_t> data(0x4000, 0xA5);
  console().memory.clearRam(0x4000, 0x4000);
  console().memory.mapRom(0xC000, 0x4000, data.data());
  EXPECT_EQ(at(0xC000), 0xA5);
  EXPECT_EQ(at(0xFFFF), 0xA5);

  console().memory.clearRam(0x8000, 0x1000);
  console().memory.mapRom(0x8000, 7, data.data());  // one whole unit; three bytes left over
  EXPECT_EQ(at(0x8003), 0xA5);
  EXPECT_EQ(at(0x8004), 0);
  EXPECT_EQ(console().memory.readOnlyFlags()[0x8004], 0);

  console().memory.clearRam(0xF000, 0x1000);
  console().memory.mapRom(0xF000, 0x1001, data.data());
  EXPECT_EQ(at(0xF000), 0);
  console().memory.mapRom(0x9000, 3, data.data());
  console().memory.mapRom(0x9000, 16, nullptr);
  EXPECT_EQ(console().memory.readOnlyFlags()[0x9000], 1);  // still read-only from the reset
}

TEST_F(MemoryTest, ClearRamMakesABlockWritable) {
  console().memory.clearRam(0x4000, 0x4000);
  console().memory.write(0x4000, 0x77);
  EXPECT_EQ(at(0x4000), 0x77);
  EXPECT_EQ(console().memory.readOnlyFlags()[0x8000], 1);
}

// The processor's writes follow the map as the cartridge changes it, page by
// page and within a page: after each change, which probes store their byte.
TEST_F(MemoryTest, WritesFollowTheMapAsItChanges) {
  const std::vector<uint8_t> rom(0x4000, 0xA5);
  struct Probe {
    uint16_t address;
    bool stored;
  };
  struct Step {
    const char* change;
    std::function<void()> apply;
    std::vector<Probe> probes;
  };
  const Step steps[] = {
      {"reset", [] {}, {{0x1800, true}, {0x3FFF, true}, {0x4123, false}}},
      {"RAM at 0x4000",
       [] { console().memory.clearRam(0x4000, 0x4000); },
       {{0x4123, true}, {0x7FFF, true}, {0x8000, false}}},
      {"ROM in part of a page",
       [&] { console().memory.mapRom(0x4100, 8, rom.data()); },
       {{0x4104, false}, {0x4120, true}, {0x4000, true}}},
      {"ROM over it all",
       [&] { console().memory.mapRom(0x4000, 0x4000, rom.data()); },
       {{0x4123, false}, {0x4000, false}}},
      {"RAM in one page",
       [] { console().memory.clearRam(0x4100, 0x100); },
       {{0x4150, true}, {0x4250, false}, {0x40FF, false}}},
      {"POKEY at 0x0450",
       [] {
         console().pokey.setLocations(CART_POKEY_AT_0450);
         console().memory.plugDevice(console().pokey, 0, true);
       },
       {{0x0455, false}, {0x0460, true}}},
      {"RAM over ROM at 0x8000",
       [] { console().memory.clearRam(0x8000, 0x1000); },
       {{0x8FFF, true}, {0x9000, false}}},
  };
  uint8_t value = 1;
  for (const Step& step : steps) {
    step.apply();
    for (const Probe& p : step.probes) {
      const uint8_t before = at(p.address);
      console().memory.write(p.address, ++value);
      EXPECT_EQ(at(p.address), p.stored ? value : before) << step.change << ", " << std::hex << p.address;
    }
  }
  // Mirrored RAM at 0x4000: each write lands in both cells.
  console().memory.clearRam(0x4000, 0x4000);
  console().memory.mirrorRamAt4000();
  console().memory.write(0x4010, 0x3C);
  EXPECT_EQ(at(0x4010), 0x3C);
  EXPECT_EQ(at(0x4110), 0x3C);
}

}  // namespace
