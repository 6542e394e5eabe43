#include "Console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "Bios.h"
#include "Cartridge.h"
#include "Cpu.h"
#include "Database.h"
#include "Maria.h"
#include "Memory.h"
#include "Region.h"
#include "TestSupport.h"

namespace {

using test::console;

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
  void SetUp() override { console().bios.enabled = false; }
  void TearDown() override {
    console().bios.enabled = false;
    console().bios.release();
  }

  void start(const Bytes& program, uint32_t flags = 0) {
    Bytes image = test::makeA78(test::makeRom(0xC000, START, program));
    ASSERT_TRUE(console().cartridge.loadData(image.data(), uint32_t(image.size())));
    console().cartridge.info.flags = flags;
    console().reset();
  }

  static unsigned count() { return console().memory.base()[0x80] | (console().memory.base()[0x81] << 8); }
  static void runFrames(int frames) {
    for (int i = 0; i < frames; ++i) console().runFrame(MachineInput{});
  }
};

TEST_F(MachineTest, WsyncEndsTheLineSoEachLineRunsOnePass) {
  start(COUNT_AND_WSYNC);
  runFrames(1);
  EXPECT_EQ(count(), 262u);
  runFrames(2);
  EXPECT_EQ(count(), 3 * 262u);
  EXPECT_EQ(console().memory.base()[0x24], 0);  // the frame loop clears a honoured WSYNC
}

TEST_F(MachineTest, IgnoredWsyncStaysSetAndLinesRunFull) {
  start(COUNT_AND_WSYNC, CART_FLAG_IGNORE_WSYNC);
  runFrames(1);
  EXPECT_GT(count(), 262u * 5);
  EXPECT_NE(console().memory.base()[0x24], 0);
}

TEST_F(MachineTest, WsyncWritesCanBeSwitchedOff) {
  start(COUNT_AND_WSYNC, CART_FLAG_NO_WSYNC_WRITE);
  runFrames(1);
  EXPECT_GT(count(), 262u * 5);
  EXPECT_EQ(console().memory.base()[0x24], 0);
}

// What the processor did on each line of a frame, seen from the trace hook:
// how many instructions started on it and the clock of each.
struct LineLog {
  std::map<uint16_t, std::vector<uint32_t>> starts;
  std::vector<uint8_t> mstat = std::vector<uint8_t>(320, 0xFF);  // as the line's last instruction saw it
  static void record(void* context) {
    LineLog& log = *static_cast<LineLog*>(context);
    const uint16_t line = console().maria.state.line_number;
    log.starts[line].push_back(console().state.cycle_counter);
    log.mstat[line] = console().memory.base()[Memory::MSTAT];
  }
};

class TimedMachineTest : public MachineTest {
 protected:
  static constexpr uint16_t NMI_HANDLER = 0xD000;
  LineLog log;

  void TearDown() override {
    console().setTraceHook(nullptr, nullptr);
    MachineTest::TearDown();
  }
  // NOPs from 0xC000 on (2 cycles each); the display-list interrupt handler given.
  void startNops(uint32_t flags, const Bytes& handler = {0x40}) {
    Bytes rom = test::makeRom(0xC000, START, {});
    std::copy(handler.begin(), handler.end(), rom.begin() + (NMI_HANDLER - 0x4000));
    rom[0xFFF7 - 0x4000] = 0x4C, rom[0xFFF8 - 0x4000] = 0x00, rom[0xFFF9 - 0x4000] = 0xC0;  // JMP $C000
    rom[0xFFFA - 0x4000] = NMI_HANDLER & 0xFF, rom[0xFFFB - 0x4000] = NMI_HANDLER >> 8;
    startImage(rom, flags);
  }
  void startImage(const Bytes& rom, uint32_t flags, uint8_t region = 0) {
    test::HeaderFields fields;
    fields.region = region;
    Bytes image = test::makeA78(rom, fields);
    ASSERT_TRUE(console().cartridge.loadData(image.data(), uint32_t(image.size())));
    console().cartridge.info.flags = flags;
    console().reset();
  }
  // One-line zones at 0x1800 on the display list at 0x1900, the entries in
  // `interrupts` with their interrupt bit; the list is empty or, when busy,
  // one 5-byte header of 32 ROM bytes (10 + 32 x 3 clocks).
  static void buildDisplay(bool busy, std::initializer_list<int> interrupts = {}) {
    uint8_t* memory = console().memory.base();
    for (int i = 0; i < 244; ++i) {
      memory[0x1800 + 3 * i] = 0x00;
      memory[0x1801 + 3 * i] = 0x19;
      memory[0x1802 + 3 * i] = 0x00;
    }
    for (int i : interrupts) memory[0x1800 + 3 * i] = 0x80;
    const uint8_t header[] = {0x00, 0x40, 0xA0, 0x00, 0x00};
    if (busy) std::copy(header, header + 5, memory + 0x1900);
    memory[0x1900 + (busy ? 6 : 1)] = 0;  // the end marker's mode byte
    memory[Maria::DPPH] = 0x18;
    memory[Maria::DPPL] = 0x00;
    memory[Maria::CTRL] = 0x40;
  }
  void traceFrame() {
    console().setTraceHook(&LineLog::record, &log);
    runFrames(1);
    console().setTraceHook(nullptr, nullptr);
  }
};

// Maria halts the processor on every DMA line for the time its work takes;
// a NOP takes 8 clocks, so the NOPs started on a line tell its budget.
TEST_F(TimedMachineTest, ProcessorGetsWhatTheDmaLeavesOfEachLine) {
  struct Case {
    const char* name;
    uint32_t flags;
    bool dma, busy;
    int32_t cost;  // on an ordinary DMA line
  };
  const int32_t EMPTY = Maria::DMA_LINE_CLOCKS + Maria::ZONE_ENTRY_CLOCKS;
  const int32_t BUSY = EMPTY + 10 + 32 * Maria::ROM_BYTE_CLOCKS;
  const Case cases[] = {
      {"DMA off", 0, false, false, 0},
      {"empty lists", 0, true, false, EMPTY},
      {"one 32-byte object", 0, true, true, BUSY},
      {"the old flag changes nothing", CART_FLAG_CYCLE_STEALING, true, true, BUSY},
      {"charge turned off", CART_FLAG_NO_DMA_CHARGE, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log = {};
    startNops(c.flags);
    if (c.dma) buildDisplay(c.busy);
    runFrames(1);  // the display is in place from the first DMA line on
    traceFrame();
    for (uint16_t line : {20, 100, 200, 257}) {
      const double used = 8.0 * double(log.starts[line].size());
      EXPECT_NEAR(used, 456.0 - c.cost, 12.0) << "line " << line;
    }
    EXPECT_NEAR(8.0 * double(log.starts[5].size()), 456.0, 12.0) << "vertical blank";
  }
}

// A processor that waits for the line's end before the DMA starts spends the
// DMA in its wait: the next line gives it its first 7 cycles again.
TEST_F(TimedMachineTest, WsyncBeforeTheDmaLosesNothingOfTheNextLine) {
  const Bytes program = {
      0x85, 0x24,        // C000 STA WSYNC
      0x4C, 0x00, 0xC0,  // C002 JMP $C000
  };
  Bytes rom = test::makeRom(0xC000, START, program);
  startImage(rom, 0);
  buildDisplay(true);
  runFrames(1);
  traceFrame();
  for (uint16_t line = 17; line <= 258; ++line) {
    ASSERT_FALSE(log.starts[line].empty()) << line;
    EXPECT_LT(log.starts[line].front(), 28u) << line;
  }
}

// The interrupt's handler writes the background at once. The interrupt is
// taken when the DMA of the line that loads its entry ends; what it writes
// before the visible part of that line starts shows on the line itself.
TEST_F(TimedMachineTest, DisplayListInterruptLandsAfterTheDma) {
  const Bytes handler = {
      0xA9, 0x44,  // LDA #$44
      0x85, 0x20,  // STA BACKGRND
      0x40,        // RTI
  };
  struct Case {
    bool busy;
    int first_row;  // the first FrameBuffer row in the new colour
  };
  // Entry 40 is loaded at the end of line 55's fetch; line 55 is row 39.
  const Case cases[] = {{false, 39}, {true, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.busy ? "busy line" : "empty line");
    startNops(0, handler);
    buildDisplay(c.busy, {40});
    runFrames(1);
    for (int row = 30; row < 50; ++row)
      EXPECT_EQ(console().maria.frameBuffer[row][300], row >= c.first_row ? 0x44 : 0x00) << "row " << row;
  }
}

TEST_F(TimedMachineTest, RegionComesFromTheCartridgeOrTheSetting) {
  struct Case {
    uint8_t header_region;
    RegionChoice choice;
    uint16_t lines, dma_lines, frames;
    const uint8_t* palette;
  };
  const Case cases[] = {
      {0, RegionChoice::Auto, 262, 243, 60, Region::default_palette},
      {1, RegionChoice::Auto, 313, 293, 50, Region::pal_palette},
      {1, RegionChoice::Ntsc, 262, 243, 60, Region::default_palette},
      {0, RegionChoice::Pal, 313, 293, 50, Region::pal_palette},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.header_region) + " " + std::to_string(int(c.choice)));
    log = {};
    console().setRegion(c.choice);
    startImage(test::makeRom(0xC000, START, COUNT_ONLY), 0, c.header_region);
    console().setRegion(RegionChoice::Auto);
    EXPECT_EQ(console().framesPerSecond(), c.frames);
    EXPECT_EQ(console().audioSampleRate(), 2u * c.lines * c.frames);
    EXPECT_EQ(std::memcmp(console().region.state.active_palette, c.palette, Region::PALETTE_BYTES), 0);
    runFrames(1);
    traceFrame();
    EXPECT_EQ(log.starts.rbegin()->first, c.lines);
    // MSTAT is clear on the DMA lines only.
    EXPECT_EQ(std::count(log.mstat.begin() + 1, log.mstat.begin() + 1 + c.lines, 0), c.dma_lines);
    runFrames(c.frames - 2);
    EXPECT_EQ(console().state.frame_counter, 0) << "the frame counter wraps at the frame rate";
  }
  // A save state's system holds over the cartridge's for that one reset.
  startImage(test::makeRom(0xC000, START, COUNT_ONLY), 0, 0);
  console().resetAs(TvSystem::Pal);
  EXPECT_EQ(console().region.state.lines_per_frame, 313);
  console().reset();
  EXPECT_EQ(console().region.state.lines_per_frame, 262);
}

TEST_F(MachineTest, MstatShowsVerticalBlankAfterTheLastDmaLine) {
  start(COUNT_ONLY);
  EXPECT_EQ(console().memory.base()[0x28], 0x00);
  runFrames(1);
  EXPECT_EQ(console().memory.base()[0x28], 0x80);
}

TEST_F(MachineTest, ResetStartsAtTheResetVectorOfWhatIsMapped) {
  start(COUNT_ONLY);
  EXPECT_EQ(console().cpu.registers.pc, START);
  EXPECT_EQ(console().cpu.registers.p, 0x26);
  EXPECT_EQ(console().state.cycle_counter, 6u);
  EXPECT_TRUE(console().active());

  test::TempDir dir;
  Bytes bios(4096, 0xEA);
  bios[4096 - 4] = 0x00;  // reset vector 0xF000
  bios[4096 - 3] = 0xF0;
  test::writeFile(dir.file("bios.rom"), bios);
  ASSERT_TRUE(console().bios.load(dir.file("bios.rom")));
  console().bios.enabled = true;
  console().reset();
  EXPECT_EQ(console().cpu.registers.pc, 0xF000);
  console().memory.write(0x0001, 22);  // the boot ROM hands over to the cartridge
  EXPECT_EQ(console().memory.base()[0xFFFD], 0xC0);
}

TEST_F(MachineTest, ResetWithoutACartridgeChangesNothing) {
  start(COUNT_ONLY);
  runFrames(1);
  unsigned before = count();
  console().cartridge.release();
  console().reset();
  EXPECT_TRUE(console().active());
  EXPECT_EQ(count(), before);
  runFrames(1);  // still runs on the old memory
  EXPECT_GT(count(), before);
}

// The reset button leaves the RIOT's timer running, as the chip has no reset
// line; switching the console off and on stops it. The program sees it: it
// keeps INTIM as it starts, then sets the timer going for a long count.
TEST_F(MachineTest, PowerCycleClearsTheTimerThatAResetKeeps) {
  const Bytes KEEP_INTIM_THEN_START_TIMER = {
      0xEA,              // C000 NOP
      0xAD, 0x84, 0x02,  // C001 LDA INTIM
      0x85, 0x82,        // C004 STA $82
      0xA9, 0xFF,        // C006 LDA #$FF
      0x8D, 0x97, 0x02,  // C008 STA T1024T
      0x4C, 0x0B, 0xC0,  // C00B JMP $C00B
  };
  struct Case {
    const char* name;
    void (Console::*restart)();
    bool timer_kept;
  } cases[] = {{"reset", &Console::reset, true}, {"power cycle", &Console::powerCycle, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(KEEP_INTIM_THEN_START_TIMER);
    console().powerCycle();  // whatever the last case left
    runFrames(1);
    const uint8_t at_power_on = console().memory.base()[0x82];
    ASSERT_TRUE(console().riot.timer.running);
    runFrames(1);
    (console().*c.restart)();
    EXPECT_EQ(console().cpu.registers.pc, START);
    EXPECT_EQ(console().memory.base()[0x82], 0) << "memory is cleared either way";
    EXPECT_EQ(console().riot.timer.running, c.timer_kept);
    runFrames(1);
    if (c.timer_kept)
      EXPECT_NE(console().memory.base()[0x82], at_power_on) << "the count ran on";
    else
      EXPECT_EQ(console().memory.base()[0x82], at_power_on) << "as at power-on";
  }
}

// One load for every caller: the image, the database's word on it, the reset;
// a refused image leaves the running game as it was.
TEST_F(MachineTest, LoadCartridgeAppliesTheDatabaseAndResetsOrKeepsTheRunningGame) {
  test::TempDir dir;
  const Bytes good = test::makeA78(test::makeRom(0xC000, START, COUNT_AND_WSYNC));
  const std::string file = dir.file("game.a78");
  test::writeFile(file, good);
  ASSERT_TRUE(console().cartridge.loadData(good.data(), uint32_t(good.size())));
  const std::string digest = console().cartridge.info.digest;
  const std::string database = dir.file("korvaxeon.dat");
  const std::string record = " " + digest + "\ntitle=From the database\ntype=0\npokey=false\n" +
                             "controller1=1\ncontroller2=1\nregion=0\nflags=2\n";
  test::writeFile(database, Bytes(record.begin(), record.end()));
  const std::string shippedDatabase = console().database.path();
  console().database.setPath(database);

  for (bool fromFile : {true, false}) {
    SCOPED_TRACE(fromFile ? "from a file" : "from bytes");
    console().cpu.registers.pc = 0x1234;
    ASSERT_TRUE(fromFile ? console().loadCartridge(file)
                         : console().loadCartridge(good.data(), uint32_t(good.size())));
    EXPECT_EQ(console().cartridge.info.title, "From the database");
    EXPECT_EQ(console().cartridge.info.flags, CART_FLAG_IGNORE_WSYNC);
    EXPECT_EQ(console().cpu.registers.pc, START);  // reset

    runFrames(2);
    const Bytes memory(console().memory.base(), console().memory.base() + 0x10000);
    const uint16_t pc = console().cpu.registers.pc;
    Bytes bad = good;
    bad[53] = 0x03;  // two bank-switching schemes: no layout
    test::writeFile(file, bad);
    EXPECT_FALSE(fromFile ? console().loadCartridge(file)
                          : console().loadCartridge(bad.data(), uint32_t(bad.size())));
    EXPECT_EQ(console().cartridge.info.digest, digest);
    EXPECT_EQ(console().cpu.registers.pc, pc);
    EXPECT_TRUE(std::equal(memory.begin(), memory.end(), console().memory.base()));
    test::writeFile(file, good);
  }
  console().database.setPath(shippedDatabase);
}

TEST_F(MachineTest, FrameCounterWrapsAtTheFrameRate) {
  start(COUNT_ONLY);
  runFrames(59);
  EXPECT_EQ(console().state.frame_counter, 59);
  runFrames(1);
  EXPECT_EQ(console().state.frame_counter, 0);
}

TEST_F(MachineTest, InputReachesThePortsAtTheStartOfTheFrame) {
  start(COUNT_ONLY);
  MachineInput input{};
  input[J1_UP] = 1;
  console().runFrame(input);
  EXPECT_EQ(console().memory.base()[Memory::SWCHA], 0xEF);
}

}  // namespace
