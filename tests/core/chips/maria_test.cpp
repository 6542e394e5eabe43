#include "Maria.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <tuple>
#include <utility>
#include <vector>

#include "Cpu.h"
#include "Memory.h"
#include "TestSupport.h"

namespace {

using test::console;

constexpr uint16_t ZONES = 0x1800;  // zone entries, three bytes each
constexpr uint16_t LIST = 0x1900;   // a display list
constexpr uint8_t DMA_ON = 0x40;    // CTRL: DMA on, read mode 0
constexpr uint8_t PREFILL = 0x0D;   // line-buffer contents no case produces

// Colour register values chosen so that a pixel tells which register it came from.
constexpr uint8_t colourOf(uint16_t reg) { return uint8_t(0x80 + (reg - Maria::BACKGRND)); }

class MariaTest : public ::testing::Test {
 protected:
  uint8_t* memory = nullptr;

  void SetUp() override { fresh(); }

  // Cleared memory and chip, DMA on, the zone list at ZONES, every colour register distinct.
  void fresh() {
    console().memory.reset();
    freshChip();
  }
  // The same on the memory as it is (a cartridge's mapping, say).
  void freshChip() {
    memory = console().memory.base();
    console().maria.state = MariaState{};
    console().maria.reset();
    // The colour registers share 0x20-0x3F with DPPH, DPPL, CHARBASE and CTRL.
    for (uint16_t reg = 0x20; reg < 0x40; ++reg) memory[reg] = colourOf(reg);
    memory[Maria::CTRL] = DMA_ON;
    memory[Maria::DPPH] = ZONES >> 8;
    memory[Maria::DPPL] = ZONES & 0xFF;
    memory[Maria::CHARBASE] = 0;
  }

  // Bytes from address on, wrapping at the top of memory.
  void put(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) memory[address++] = b;
  }
  void put(uint16_t address, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) memory[address++] = b;
  }
  // Zone entry `index`: flags byte (DLI 0x80, holey16 0x40, holey8 0x20, offset) and its list.
  void zone(int index, uint8_t flags, uint16_t list) {
    put(uint16_t(ZONES + 3 * index), {flags, uint8_t(list >> 8), uint8_t(list & 0xFF)});
  }
  // A 4-byte header drawing one graphics byte from address at position, then an end marker.
  std::vector<uint8_t> oneByte(uint16_t address, uint8_t position, uint8_t palette = 0) {
    return {uint8_t(address & 0xFF), uint8_t(palette << 5 | 0x1F), uint8_t(address >> 8), position, 0, 0};
  }

  int32_t render(uint16_t line) {
    console().maria.state.line_number = line;
    return console().maria.renderLine();
  }
  // The entries the last render built for the line after it.
  uint8_t* lineBuffer() const { return console().maria.state.line_buffer[console().maria.state.building]; }
  const uint8_t* row(int r) const { return console().maria.frameBuffer[r]; }
  // Walks zone 0 (one line) on line 25 and shows it on line 26, FrameBuffer row 10.
  int32_t drawRow10() {
    console().maria.state.zone_entry = ZONES;
    console().maria.state.zone_offset = 0;
    render(25);
    return render(26);
  }
};

// ---------------------------------------------------------------- line costs

struct CostCase {
  const char* name;
  std::vector<uint8_t> list;
  uint8_t ctrl;
  int32_t fetching;  // clocks on top of the line's fixed part
};

// Memory from 0x4000 up is ROM here, below it RAM.
TEST_F(MariaTest, LineCostCountsHeadersAndFetches) {
  constexpr int32_t ROM = Maria::ROM_BYTE_CLOCKS, RAM = Maria::RAM_BYTE_CLOCKS;
  const CostCase cases[] = {
      {"end marker only", {0x00, 0x00}, DMA_ON, 0},
      {"end marker with bits 7 and 5 set", {0x12, 0xA0, 0x34}, DMA_ON, 0},
      {"4-byte header, one byte", {0x00, 0x1F, 0xA0, 0x00, 0, 0}, DMA_ON, 8 + ROM},
      {"4-byte header, 31 bytes", {0x00, 0x01, 0xA0, 0x00, 0, 0}, DMA_ON, 8 + 31 * ROM},
      {"4-byte header, 31 bytes from RAM", {0x00, 0x01, 0x1A, 0x00, 0, 0}, DMA_ON, 8 + 31 * RAM},
      {"5-byte direct, width code 0", {0x00, 0x40, 0xA0, 0x00, 0x00, 0, 0}, DMA_ON, 10 + 32 * ROM},
      {"5-byte direct ignores the character width",
       {0x00, 0x40, 0xA0, 0x00, 0x00, 0, 0},
       DMA_ON | 0x10,
       10 + 32 * ROM},
      {"5-byte direct, one byte", {0x00, 0xC0, 0xA0, 0xFF, 0x00, 0, 0}, DMA_ON, 10 + ROM},
      {"5-byte indirect, 32 one-byte characters", {0x00, 0x60, 0x1A, 0x00, 0x00, 0, 0}, DMA_ON, 10 + 32 * 6},
      {"5-byte indirect, 32 two-byte characters",
       {0x00, 0x60, 0x1A, 0x00, 0x00, 0, 0},
       DMA_ON | 0x10,
       10 + 32 * 9},
      {"object wholly off the right edge", {0x00, 0x1C, 0xA0, 160, 0, 0}, DMA_ON, 8},
      {"object that wraps back onto the line", {0x00, 0x1C, 0xA0, 250, 0, 0}, DMA_ON, 8 + 4 * ROM},
      {"three headers",
       {0x00, 0x1E, 0xA0, 0x00,         // 4-byte, 2 bytes
        0x00, 0xE0, 0x1A, 0x1D, 0x10,   // 5-byte indirect, 3 characters
        0x00, 0x3F, 0xA0, 0x40, 0, 0},  // 4-byte, 1 byte
       DMA_ON,
       (8 + 2 * ROM) + (10 + 3 * 6) + (8 + ROM)},
  };
  constexpr int32_t FIXED = Maria::DMA_STARTUP_CLOCKS + Maria::DMA_SHUTDOWN_CLOCKS;
  for (const CostCase& c : cases) {
    fresh();
    memory[Maria::CTRL] = c.ctrl;
    zone(0, 0x02, LIST);  // three lines
    put(LIST, c.list);
    // The first line also reads the first zone entry, the last the next one.
    EXPECT_EQ(render(16), FIXED + Maria::ZONE_ENTRY_CLOCKS + c.fetching) << c.name;
    EXPECT_EQ(console().maria.state.dma_cost, FIXED + Maria::ZONE_ENTRY_CLOCKS + c.fetching) << c.name;
    EXPECT_EQ(render(17), FIXED + c.fetching) << c.name;
    EXPECT_EQ(render(18), FIXED + Maria::ZONE_ENTRY_CLOCKS + c.fetching) << c.name;
  }
}

// What a graphics byte costs depends on what answers at its address, RAM or
// ROM, and never on how the board wires the writes there: a 16-byte object
// at 0x4000 read from each board's memory there.
TEST_F(MariaTest, ByteCostFollowsTheMemoryTheBoardPutsThere) {
  constexpr int32_t ROM = Maria::ROM_BYTE_CLOCKS, RAM = Maria::RAM_BYTE_CLOCKS;
  struct BoardCase {
    const char* name;
    uint8_t type;
    uint32_t size;
    int32_t byte_clocks;
  };
  const BoardCase cases[] = {
      {"SuperGame, RAM", CART_BANKED_RAM, 0x20000, RAM},
      {"SuperGame, RAM with line 8 unwired", CART_BANKED_MIRROR_RAM, 0x20000, RAM},
      {"SuperGame, RAM also written from 0xC000", CART_BANKED_HALT_RAM, 0x20000, RAM},
      {"SuperGame, two RAM banks", CART_BANKED_RAM_BANKS, 0x20000, RAM},
      {"plain, RAM", CART_PLAIN_RAM, 0x8000, RAM},
      {"plain, RAM with line 8 unwired", CART_PLAIN_MIRROR_RAM, 0x8000, RAM},
      {"SuperGame, ROM", CART_BANKED_LARGE, 0x20000, ROM},
      {"SuperGame, bank 6 of the ROM", CART_BANKED_LOW_ROM, 0x20000, ROM},
      {"plain 48 KB ROM", CART_PLAIN, 0xC000, ROM},
  };
  constexpr int32_t LINE = Maria::DMA_STARTUP_CLOCKS + Maria::DMA_SHUTDOWN_CLOCKS + Maria::ZONE_ENTRY_CLOCKS;
  for (const BoardCase& c : cases) {
    const test::Bytes rom(c.size, 0xEA);
    ASSERT_TRUE(console().cartridge.loadData(rom.data(), uint32_t(rom.size()))) << c.name;
    console().cartridge.info.type = c.type;
    console().memory.reset();
    console().cartridge.store();
    freshChip();
    zone(0, 0x02, LIST);
    put(LIST, {0x00, 0x10, 0x40, 0x00, 0, 0});  // 16 bytes from 0x4000
    EXPECT_EQ(render(16), LINE + 8 + 16 * c.byte_clocks) << c.name;
  }
  // Console RAM, and ROM the High Score Cartridge's way, where a page of RAM was.
  fresh();
  zone(0, 0x02, LIST);
  put(LIST, {0x00, 0x10, 0x30, 0x00, 0, 0});  // 16 bytes from 0x3000
  EXPECT_EQ(render(16), LINE + 8 + 16 * RAM);
  const test::Bytes rom(0x1000, 0);
  console().memory.mapRom(0x3000, 0x1000, rom.data());
  EXPECT_EQ(render(16), LINE + 8 + 16 * ROM);
}

TEST_F(MariaTest, DmaOffFetchesNothingAndShowsTheBackground) {
  zone(0, 0x0F, LIST);
  put(LIST, oneByte(0xA000, 0));
  memory[0xA000] = 0xFF;
  memory[Maria::BACKGRND] = 0x47;
  std::memset(console().maria.frameBuffer, 0x5A, sizeof console().maria.frameBuffer);
  const MariaState before = console().maria.state;

  for (uint8_t ctrl : {0x00, 0x20, 0x60, 0x9F, 0xE3}) {
    memory[Maria::CTRL] = ctrl;
    for (uint16_t line = 1; line <= 262; ++line) EXPECT_EQ(render(line), 0) << int(ctrl) << " " << line;
  }
  for (int r = 0; r < FRAME_BUFFER_ROWS; ++r) {
    const bool picture = r >= FIRST_PICTURE_ROW && r <= LAST_PICTURE_ROW;
    for (int x = 0; x < FRAME_BUFFER_COLUMNS; ++x)
      ASSERT_EQ(row(r)[x], picture ? 0x47 : 0x5A) << r << " " << x;
  }
  EXPECT_EQ(console().maria.state.zone_entry, before.zone_entry);
  EXPECT_EQ(console().maria.state.zone_offset, before.zone_offset);

  // A line shows what the line before fetched, whatever CTRL says by then;
  // after a line that fetched nothing it shows the background.
  memory[Maria::CTRL] = DMA_ON;
  console().maria.state.zone_entry = ZONES;
  console().maria.state.zone_offset = 0;
  render(25);
  memory[Maria::CTRL] = 0x60;
  render(26);
  memory[Maria::CTRL] = DMA_ON;
  render(27);
  EXPECT_EQ(row(10)[0], colourOf(0x23));
  EXPECT_EQ(row(11)[0], 0x47);
}

TEST_F(MariaTest, DmaWindowIsTheLinesMariaFetchesOn) {
  zone(0, 0x0F, LIST);
  put(LIST, oneByte(0xA000, 0));
  for (int page = 0; page < 16; ++page) memory[0xA000 + 0x100 * page] = 0xFF;
  for (uint16_t line : {1, 15, 259, 262}) EXPECT_EQ(render(line), 0) << line;
  render(16);
  // The last DMA line still fetches, for the line after it.
  EXPECT_EQ(render(258), Maria::DMA_LINE_CLOCKS + 8 + Maria::ROM_BYTE_CLOCKS);
  EXPECT_EQ(lineBuffer()[0], 3);
  EXPECT_EQ(console().maria.state.buffer_line[console().maria.state.building], 259);
}

// DMA time ends with the line: objects whose headers come after it are not
// drawn, and the processor is never halted for longer.
TEST_F(MariaTest, ListsLongerThanTheLineAreCut) {
  zone(0, 0x0F, LIST);
  std::vector<uint8_t> list;
  for (int i = 0; i < 40; ++i) list.insert(list.end(), {0x00, 0x1F, 0xA0, uint8_t(4 * i)});
  list.insert(list.end(), {0, 0});
  put(LIST, list);
  for (int page = 0; page < 16; ++page) memory[0xA000 + 0x100 * page] = 0x40;
  render(16);
  EXPECT_EQ(render(17), Maria::MAX_DMA_CLOCKS);
  // 406 clocks after the fixed part: 37 headers of 11 clocks start within them.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(lineBuffer()[4 * i], i < 37 ? 1 : 0) << i;

  // A list with no end marker at all ends the same way.
  for (uint8_t fill : {0xFF, 0x40, 0x60}) {
    fresh();
    std::memset(memory, fill, Memory::ADDRESS_SPACE_SIZE);
    memory[Maria::CTRL] = DMA_ON;
    memory[Maria::DPPH] = ZONES >> 8;
    memory[Maria::DPPL] = ZONES & 0xFF;
    for (int i = 0; i < 243; ++i) zone(i, 0x00, 0x8000);  // one-line zones, all on the endless list
    for (uint16_t line = 16; line <= 258; ++line) ASSERT_EQ(render(line), Maria::MAX_DMA_CLOCKS) << line;
  }
}

// ------------------------------------------------------------ zones and lists

TEST_F(MariaTest, ZoneOffsetSelectsTheGraphicsPage) {
  zone(0, 0x02, LIST);  // three lines
  zone(1, 0x00, 0x1A00);
  // Two one-byte headers: one from page 0xA0, one from page 0xFF, whose offset pages wrap to 0x00 and 0x01.
  put(LIST, {0x00, 0x1F, 0xA0, 0, 0x00, 0x1F, 0xFF, 4, 0, 0});
  put(0x1A00, oneByte(0xB000, 8));
  memory[0xA200] = 0x40, memory[0xA100] = 0x80, memory[0xA000] = 0xC0;
  memory[0x0100] = 0x40, memory[0x0000] = 0x80, memory[0xFF00] = 0xC0;
  memory[0xB000] = 0x40;

  for (uint16_t line = 16; line <= 18; ++line) {
    render(line);
    const uint8_t colour = uint8_t(line - 15);  // the zone's first line reads two pages up
    EXPECT_EQ(lineBuffer()[0], colour) << line;
    EXPECT_EQ(lineBuffer()[4], colour) << line;
    EXPECT_EQ(lineBuffer()[8], 0) << line;
  }
  EXPECT_EQ(console().maria.state.zone_entry, ZONES + 3);
  render(19);
  EXPECT_EQ(lineBuffer()[0], 0);
  EXPECT_EQ(lineBuffer()[8], 1);
}

TEST_F(MariaTest, DmaOffMidFrameFreezesTheWalk) {
  zone(0, 0x02, LIST);
  put(LIST, oneByte(0xA000, 0));
  memory[0xA200] = 0x40, memory[0xA100] = 0x80, memory[0xA000] = 0xC0;
  render(16);
  render(17);
  memory[Maria::CTRL] = 0x00;
  EXPECT_EQ(render(18), 0);
  memory[Maria::CTRL] = DMA_ON;
  render(19);  // resumes with the zone's last line
  EXPECT_EQ(lineBuffer()[0], 3);
  EXPECT_EQ(console().maria.state.zone_entry, ZONES + 3);
}

TEST_F(MariaTest, OneLineZonesLoadTheNextEntryEveryLine) {
  for (int i = 0; i < 4; ++i) {
    const uint16_t list = uint16_t(LIST + 0x10 * i);
    zone(i, 0x00, list);
    put(list, oneByte(0xA000, uint8_t(8 * i)));
  }
  memory[0xA000] = 0xC0;
  for (int i = 0; i < 4; ++i) {
    const int32_t entries = (i ? 1 : 2) * Maria::ZONE_ENTRY_CLOCKS;  // the first line reads two
    EXPECT_EQ(render(uint16_t(16 + i)), Maria::DMA_LINE_CLOCKS + entries + 11);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(lineBuffer()[8 * j], i == j ? 3 : 0) << i << " " << j;
    EXPECT_EQ(console().maria.state.zone_entry, ZONES + 3 * (i + 1));
  }
}

TEST_F(MariaTest, IndirectModeOffsetsTheCharacterPageNotTheList) {
  struct Case {
    uint8_t ctrl;
    uint8_t charbase;
    uint16_t line;
    std::vector<std::pair<int, uint8_t>> entries;  // position, value
  };
  const Case cases[] = {
      {DMA_ON, 0xC0, 16, {{0, 1}, {4, 2}, {8, 0}}},                  // page 0xC1
      {DMA_ON, 0xC0, 17, {{0, 3}, {4, 1}, {8, 0}}},                  // page 0xC0
      {DMA_ON | 0x10, 0xC0, 16, {{0, 1}, {4, 3}, {8, 2}, {12, 0}}},  // two bytes per character
      {DMA_ON, 0xFF, 16, {{0, 2}}},                                  // page 0xFF + 1 wraps to 0x00
  };
  for (const Case& c : cases) {
    fresh();
    memory[Maria::CTRL] = c.ctrl;
    memory[Maria::CHARBASE] = c.charbase;
    zone(0, 0x01, LIST);
    put(LIST, {0x00, 0x60, 0x1A, 0x1E, 0, 0, 0});  // two characters from the list at 0x1A00
    put(0x1A00, {0x10, 0x20});
    put(0x1B00, {0x30, 0x30});  // what a wrongly offset list would read
    memory[0xC110] = 0x40, memory[0xC111] = 0xC0, memory[0xC120] = 0x80;
    memory[0xC010] = 0xC0, memory[0xC020] = 0x40;
    memory[0x0010] = 0x80;
    for (uint16_t line = 16; line <= c.line; ++line) render(line);
    for (const auto& [position, value] : c.entries)
      EXPECT_EQ(lineBuffer()[position], value)
          << int(c.ctrl) << " " << int(c.charbase) << " " << c.line << " @" << position;
  }
}

TEST_F(MariaTest, AddressesWrapAtTheTopOfMemory) {
  // A list that runs across 0xFFFF into 0x0000.
  zone(0, 0x00, 0xFFFC);
  put(0xFFFC, {0x00, 0x1F, 0xA0, 8});
  put(0x0000, {0x00, 0x1F, 0xA1, 12, 0, 0});
  memory[0xA000] = 0xC0, memory[0xA100] = 0x40;
  EXPECT_EQ(render(16), Maria::DMA_LINE_CLOCKS + 2 * Maria::ZONE_ENTRY_CLOCKS + 22);
  EXPECT_EQ(lineBuffer()[8], 3);
  EXPECT_EQ(lineBuffer()[12], 1);

  // A zone entry at the top of memory; the next one follows at 0x0001.
  fresh();
  memory[Maria::DPPH] = 0xFF, memory[Maria::DPPL] = 0xFE;
  put(0xFFFE, {0x00, LIST >> 8, LIST & 0xFF});
  put(LIST, oneByte(0xA000, 20));
  memory[0xA000] = 0x40;
  EXPECT_EQ(render(16), Maria::DMA_LINE_CLOCKS + 2 * Maria::ZONE_ENTRY_CLOCKS + 11);
  EXPECT_EQ(lineBuffer()[20], 1);
  EXPECT_EQ(console().maria.state.zone_entry, 0x0001);
}

// Every line of a zone walks its list again, and what a line draws follows
// the list, the graphics and the write mode as they are on that line, however
// the line before found them: each change made between two lines of a zone
// must give line 17 what a chip that walks the changed list for the first
// time draws (the same list copied to LIST_COPY and named by the zone entry).
// Line 16 starts in write mode 0; one list ends it in write mode 1, which the
// first three 4-byte headers take on line 17, the other in write mode 0.
TEST_F(MariaTest, ListChangedBetweenLinesOfAZoneIsWalkedAsItIsNow) {
  constexpr uint16_t LIST_COPY = 0x1A00;
  const std::vector<uint8_t> start = {
      0x00, 0x1E, 0xA0, 0x00,        // 4-byte header: 2 bytes from 0xA000 + page at 0, palette 0
      0x10, 0x3F, 0xA0, 0x20,        // 1 byte from 0xA010 at 32, palette 1
      0x20, 0x5D, 0x20, 0x30,        // 3 bytes from 0x2020 (RAM) at 48, palette 2
      0x00, 0xC0, 0xA0, 0x7E, 0x50,  // 5-byte header: write mode 1, 2 bytes at 80, palette 3
      0x08, 0x1F, 0xA0, 0x60};       // 4-byte header after it, in write mode 1
  std::vector<uint8_t> endsInWriteModeOne = start, endsInWriteModeZero = start;
  endsInWriteModeOne.insert(endsInWriteModeOne.end(), {0x00, 0x00});
  endsInWriteModeZero.insert(endsInWriteModeZero.end(), {0x04, 0x40, 0xA0, 0x1E, 0x70,  // write mode 0 again
                                                         0x30, 0x3F, 0xA0, 0x80, 0x00, 0x00});
  constexpr uint16_t END = 0xFFFF;  // the end marker's mode byte
  struct Change {
    const char* name;
    uint16_t at;  // offset into the list (or END), or an address when `absolute`
    uint8_t value;
    bool absolute;
  };
  const Change changes[] = {
      {"nothing but the write mode", 0, 0x00, false},
      {"a position", 3, 0x08, false},
      {"a width, and so the cost", 5, 0x3C, false},
      {"a palette", 9, 0xFF, false},
      {"a graphics address", 2, 0xA8, false},
      {"an object's mode becomes the end marker", 9, 0x00, false},
      {"the end marker becomes an object", END, 0x1F, false},
      {"a 5-byte header's write mode", 13, 0x40, false},
      {"a 4-byte header becomes a 5-byte one", 5, 0x40, false},
      {"a graphics byte", 0xA001 + 0x0E00, 0x00, true},
      {"a graphics byte in RAM", 0x2020 + 0x0E00, 0x77, true},
  };
  std::vector<uint8_t> list;
  auto setUp = [&] {
    fresh();
    zone(0, 0x0F, LIST);
    put(LIST, list);
    for (uint16_t a = 0xA000; a < 0xB000; ++a) memory[a] = uint8_t(a * 37 + (a >> 8));
    for (uint16_t a = 0x2000; a < 0x3000; ++a) memory[a] = uint8_t(a * 11 + 5);
    render(16);
  };
  struct Line {
    std::vector<uint8_t> entries;
    int32_t cost;
    MariaState state;
  };
  auto line17 = [&] {
    const int32_t cost = render(17);
    return Line{std::vector<uint8_t>(lineBuffer(), lineBuffer() + LINE_BUFFER_SIZE), cost,
                console().maria.state};
  };
  for (const std::vector<uint8_t>* walked : {&endsInWriteModeOne, &endsInWriteModeZero}) {
    list = *walked;
    const char* which = walked == &endsInWriteModeOne ? " (ends in write mode 1)" : " (ends in write mode 0)";
    for (const Change& c : changes) {
      const uint16_t offset = c.at == END ? uint16_t(list.size() - 1) : c.at;
      setUp();
      memory[c.absolute ? c.at : uint16_t(LIST + offset)] = c.value;
      const Line changed = line17();

      setUp();
      std::vector<uint8_t> copy(memory + LIST, memory + LIST + list.size());
      if (c.absolute)
        memory[c.at] = c.value;
      else
        copy[offset] = c.value;
      put(LIST_COPY, copy);
      zone(0, 0x0F, LIST_COPY);
      const Line first = line17();

      EXPECT_EQ(changed.entries, first.entries) << c.name << which;
      EXPECT_EQ(changed.cost, first.cost) << c.name << which;
      EXPECT_EQ(changed.state.graphics_pointer, first.state.graphics_pointer) << c.name << which;
      EXPECT_EQ(changed.state.line_position, first.state.line_position) << c.name << which;
      EXPECT_EQ(changed.state.palette_bits, first.state.palette_bits) << c.name << which;
      EXPECT_EQ(changed.state.write_mode, first.state.write_mode) << c.name << which;
      EXPECT_EQ(changed.state.list_pointer - LIST, first.state.list_pointer - LIST_COPY) << c.name << which;
    }
  }
}

// A 4-byte header has no write-mode bit: it draws in the mode of the last
// 5-byte header, however long ago that was.
TEST_F(MariaTest, ShortHeaderInheritsTheLastWriteMode) {
  zone(0, 0x00, LIST);
  memory[0xA000] = 0xFF, memory[0xA100] = 0xFF;
  const std::vector<uint8_t> shortHeader = {0x00, 0x1F, 0xA1, 40};
  auto frame = [&](std::vector<uint8_t> list) {
    list.insert(list.end(), shortHeader.begin(), shortHeader.end());
    list.insert(list.end(), {0, 0});
    put(LIST, list);
    render(16);
  };
  auto drewWriteModeOne = [&] {
    return lineBuffer()[40] == 0x0F && lineBuffer()[41] == 0x0F && lineBuffer()[42] == 0 &&
           console().maria.state.line_position == 42;
  };
  auto drewWriteModeZero = [&] {
    return lineBuffer()[40] == 3 && lineBuffer()[43] == 3 && console().maria.state.line_position == 44;
  };

  frame({0x00, 0xC0, 0xA0, 0x1F, 0x00});  // 5-byte header, write mode 1
  EXPECT_TRUE(drewWriteModeOne());
  console().maria.reset();
  frame({});  // next frame: the short header alone
  EXPECT_TRUE(drewWriteModeOne());
  frame({0x00, 0x40, 0xA0, 0x1F, 0x00});  // 5-byte header, write mode 0
  EXPECT_TRUE(drewWriteModeZero());
  frame({});
  EXPECT_TRUE(drewWriteModeZero());
}

// ---------------------------------------------------------- graphics bytes

struct ByteCase {
  uint8_t data;
  uint8_t write_mode;
  uint8_t palette_bits;
  uint8_t position;
  bool kangaroo;
  std::vector<std::pair<int, uint8_t>> changed;  // entries that differ from PREFILL afterwards
  uint8_t next_position;
};

TEST_F(MariaTest, GraphicByteFillsEntriesByWriteMode) {
  const ByteCase cases[] = {
      // write mode 0: four two-bit colours, 0 transparent
      {0x1B, 0x00, 0x08, 0, false, {{1, 0x09}, {2, 0x0A}, {3, 0x0B}}, 4},
      {0x1B, 0x00, 0x08, 0, true, {{0, 0x00}, {1, 0x09}, {2, 0x0A}, {3, 0x0B}}, 4},
      {0x00, 0x00, 0x04, 20, false, {}, 24},
      {0x00, 0x00, 0x04, 20, true, {{20, 0}, {21, 0}, {22, 0}, {23, 0}}, 24},
      {0xE4, 0x00, 0x00, 156, false, {{156, 3}, {157, 2}, {158, 1}}, 160},
      {0xE4, 0x00, 0x10, 157, true, {{157, 0x13}, {158, 0x12}, {159, 0x11}}, 161},
      {0xFF, 0x00, 0x1C, 158, false, {{158, 0x1F}, {159, 0x1F}}, 162},
      {0x4E, 0x00, 0x08, 158, true, {{158, 0x09}, {159, 0x00}}, 162},
      {0xFF, 0x00, 0x04, 254, false, {{0, 0x07}, {1, 0x07}}, 2},
      {0xFF, 0x00, 0x04, 200, true, {}, 204},
      // write mode 1: two entries, the data supplying palette bits 3-2
      {0x0C, 0x80, 0x14, 10, false, {{10, 0x1C}}, 12},
      {0x0C, 0x80, 0x14, 10, true, {{10, 0x1C}, {11, 0x00}}, 12},
      {0xFF, 0x80, 0x14, 40, false, {{40, 0x1F}, {41, 0x1F}}, 42},
      {0x41, 0x80, 0x0C, 40, false, {{40, 0x01}, {41, 0x04}}, 42},
      {0x30, 0x80, 0x10, 40, false, {{41, 0x13}}, 42},
      {0xC3, 0x80, 0x00, 158, false, {{158, 0x03}, {159, 0x0C}}, 160},
      {0xC3, 0x80, 0x00, 159, false, {{159, 0x03}}, 161},
      {0x30, 0x80, 0x10, 159, true, {{159, 0x00}}, 161},
      {0xC3, 0x80, 0x00, 255, false, {{0, 0x0C}}, 1},
  };
  for (const ByteCase& c : cases) {
    std::memset(console().maria.state.line_buffer, PREFILL, LINE_BUFFER_SIZE);
    console().maria.state.graphics_pointer = 0x2345;
    memory[0x2345] = c.data;
    console().maria.state.write_mode = c.write_mode;
    console().maria.state.palette_bits = c.palette_bits;
    console().maria.state.line_position = c.position;
    console().maria.storeGraphicByte(c.kangaroo ? DMA_ON | Maria::CTRL_KANGAROO : DMA_ON);

    uint8_t expected[LINE_BUFFER_SIZE];
    std::memset(expected, PREFILL, sizeof expected);
    for (const auto& [position, value] : c.changed) expected[position] = value;
    for (int p = 0; p < LINE_BUFFER_SIZE; ++p)
      EXPECT_EQ(lineBuffer()[p], expected[p])
          << "data " << int(c.data) << " mode " << int(c.write_mode) << " at " << int(c.position)
          << " kangaroo " << c.kangaroo << ": position " << p;
    EXPECT_EQ(console().maria.state.line_position, c.next_position)
        << int(c.data) << " at " << int(c.position);
    EXPECT_EQ(console().maria.state.graphics_pointer, 0x2346);
  }
}

TEST_F(MariaTest, HolesReadAsNothing) {
  struct Case {
    uint16_t address;
    uint8_t holey16, holey8;
    bool hole;
  };
  const Case cases[] = {
      {0x9000, 0x40, 0x00, true},  {0x9000, 0x00, 0x20, false}, {0x8800, 0x00, 0x20, true},
      {0x8800, 0x40, 0x00, false}, {0xF800, 0x40, 0x20, true},  {0xA7FF, 0x40, 0x20, false},
      {0x1800, 0x40, 0x20, false}, {0x7800, 0x40, 0x20, false}, {0x9000, 0x00, 0x00, false},
  };
  for (const Case& c : cases) {
    for (bool kangaroo : {false, true}) {
      std::memset(console().maria.state.line_buffer, PREFILL, LINE_BUFFER_SIZE);
      memory[c.address] = 0xFF;
      console().maria.state.graphics_pointer = c.address;
      console().maria.state.holey16 = c.holey16;
      console().maria.state.holey8 = c.holey8;
      console().maria.state.write_mode = 0;
      console().maria.state.palette_bits = 0x04;
      console().maria.state.line_position = 0;
      console().maria.storeGraphicByte(kangaroo ? DMA_ON | Maria::CTRL_KANGAROO : DMA_ON);
      const uint8_t expected = !c.hole ? 0x07 : kangaroo ? 0x00 : PREFILL;
      for (int p = 0; p < 4; ++p)
        EXPECT_EQ(lineBuffer()[p], expected) << std::hex << c.address << " " << int(c.holey16) << " "
                                             << int(c.holey8) << " kangaroo " << kangaroo;
      EXPECT_EQ(console().maria.state.line_position, 4);
      EXPECT_EQ(console().maria.state.graphics_pointer, uint16_t(c.address + 1));
    }
  }
}

TEST_F(MariaTest, HoleyFlagsComeFromTheZoneAndTestTheOffsetAddress) {
  zone(0, 0x41, LIST);  // holey16, two lines
  put(LIST, oneByte(0x8F00, 0));
  memory[0x9000] = 0xFF, memory[0x8F00] = 0xFF;
  render(16);  // reads 0x9000: a hole
  EXPECT_EQ(lineBuffer()[0], 0);
  render(17);  // reads 0x8F00
  EXPECT_EQ(lineBuffer()[0], 3);
}

// An object drawn where nothing is yet, and one drawn over what the list's
// earlier objects left, whatever kind those were: a transparent pixel shows
// what lies below. Each list is walked on both lines of its zone.
TEST_F(MariaTest, LaterObjectsShowWhatEarlierOnesPaintedThroughTheirTransparentPixels) {
  struct Case {
    const char* name;
    std::vector<uint8_t> list;
    std::vector<std::pair<int, uint8_t>> entries;  // position, value
  };
  // 0xA000: 0xFF 0xFF; 0xA010: 0xC0 (one pixel, then three transparent);
  // 0xA020: 0x3F (one transparent, then three); 0xB0FE-0xB101: 0xFF 0x55 0xAA 0xFF.
  const Case cases[] = {
      {"beside, then over the first",
       {0x00, 0x1E, 0xA0, 0, 0x20, 0x3F, 0xA0, 4, 0, 0},
       {{0, 3}, {3, 3}, {4, 3}, {5, 7}, {7, 7}, {8, 0}}},
      {"right of a later one's left",
       {0x10, 0x1F, 0xA0, 8, 0x20, 0x1E, 0xA0, 4, 0, 0},
       {{4, 0}, {5, 3}, {7, 3}, {8, 3}, {9, 0}, {12, 0}}},
      {"over a 5-byte header's object",
       {0x00, 0x1F, 0xA0, 0, 0x10, 0x40, 0xA0, 0x5F, 8, 0x20, 0x3F, 0xA0, 8, 0, 0},
       {{0, 3}, {4, 0}, {8, 0x0B}, {9, 7}, {11, 7}, {12, 0}}},
      {"over an object that crosses a page",
       {0xFE, 0x1C, 0xB0, 0, 0x20, 0x3F, 0xA0, 12, 0, 0},
       {{0, 3}, {4, 1}, {8, 2}, {11, 2}, {12, 3}, {13, 7}, {16, 0}}},
  };
  for (const Case& c : cases) {
    fresh();
    zone(0, 0x01, LIST);
    put(LIST, c.list);
    // The zone's first line reads a page above its last.
    for (uint16_t page : {uint16_t(0), uint16_t(0x100)}) {
      put(uint16_t(0xA000 + page), {0xFF, 0xFF});
      put(uint16_t(0xB0FE + page), {0xFF, 0x55, 0xAA, 0xFF});
      memory[0xA010 + page] = 0xC0, memory[0xA020 + page] = 0x3F;
    }
    for (uint16_t line = 16; line <= 17; ++line) {
      render(line);
      for (const auto& [position, value] : c.entries)
        EXPECT_EQ(lineBuffer()[position], value) << c.name << " line " << line << " @" << position;
    }
  }
}

// Direct objects of every width a 4-byte header gives, alone on the line's entries and over an
// earlier one (showing it through their transparent pixels), on both lines
// of a zone (the second walks the list its first read), and again on the
// next frame: each byte's four pixels, none lost or added at either end.
TEST_F(MariaTest, DirectObjectsOfEveryWidthPaintEachOfTheirBytes) {
  for (unsigned width = 1; width <= 31; ++width) {  // a 4-byte header's widths
    fresh();
    zone(0, 0x01, LIST);
    const unsigned over = 2 + 4 * (width / 2);                             // the second object's position
    put(LIST, {0x10, uint8_t(1 << 5 | (32 - width)), 0xA0, 0,              // palette 1 at 0
               0x40, uint8_t(5 << 5 | (32 - width)), 0xB0, uint8_t(over),  // palette 5 over it
               0, 0});
    for (uint16_t page : {uint16_t(0), uint16_t(0x100)}) {
      for (unsigned b = 0; b < 32; ++b) {
        memory[0xA010 + page + b] = uint8_t(0x5B * b + 0x31 + page / 0x40);
        memory[0xB040 + page + b] = uint8_t(b % 3 ? 0xC9 * b + 0x17 : 0);
      }
    }
    for (int frame = 0; frame < 2; ++frame) {
      for (uint16_t line : {uint16_t(16), uint16_t(17)}) {
        const uint16_t page = line == 16 ? 0x100 : 0;
        uint8_t expected[LINE_BUFFER_SIZE] = {};
        for (const auto& [address, position, palette] :
             {std::tuple{0xA010u, 0u, 1u}, std::tuple{0xB040u, over, 5u}}) {
          for (unsigned b = 0; b < width; ++b) {
            const uint8_t data = memory[address + page + b];
            for (unsigned i = 0; i < 4; ++i) {
              const uint8_t pixel = uint8_t((data >> (6 - 2 * i)) & 3);
              // Past the line's last entry a pixel is not drawn (the widest objects reach it).
              const unsigned x = position + 4 * b + i;
              if (pixel && x < LINE_BUFFER_SIZE) expected[x] = uint8_t(palette << 2 | pixel);
            }
          }
        }
        render(line);
        for (unsigned x = 0; x < LINE_BUFFER_SIZE; ++x)
          ASSERT_EQ(lineBuffer()[x], expected[x])
              << "width " << width << " frame " << frame << " line " << line << " @" << x;
      }
    }
  }
}

// Characters of one byte each from a 5-byte header in indirect mode: cut at
// either edge of the buffer (positions wrap at 256), in both write modes, in
// kangaroo mode over an object below, and in a holey zone's hole; the walk
// ends as after the last character's byte.
TEST_F(MariaTest, IndirectCharactersAreCutAtTheEdgesAndReadAsHoles) {
  struct Case {
    const char* name;
    uint8_t ctrl;
    uint8_t zone_flags;
    uint8_t charbase;
    uint8_t mode;  // header byte 1: 0x60 write mode 0, 0xE0 write mode 1
    uint8_t position;
    std::vector<std::pair<int, uint8_t>> entries;  // position, value
  };
  const uint8_t KANGAROO = Maria::CTRL_KANGAROO;
  const Case cases[] = {
      {"wrapped in from the left", DMA_ON, 0x00, 0xC0, 0x60, 252, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}}},
      {"cut at the right", DMA_ON, 0x00, 0xC0, 0x60, 156, {{155, 0}, {156, 3}, {157, 2}, {158, 1}, {159, 0}}},
      {"two entries a byte, cut", DMA_ON, 0x00, 0xC0, 0xE0, 158, {{157, 0}, {158, 7}, {159, 2}}},
      {"over an object", DMA_ON, 0x00, 0xC0, 0x60, 0, {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 1}}},
      {"kangaroo over an object", DMA_ON | KANGAROO, 0x00, 0xC0, 0x60, 0, {{0, 0}, {3, 0}, {4, 0}, {5, 1}}},
      {"in a hole", DMA_ON, 0x40, 0xD0, 0x60, 0, {{0, 3}, {3, 3}, {4, 3}, {7, 3}, {8, 0}}},
      {"kangaroo in a hole", DMA_ON | KANGAROO, 0x40, 0xD0, 0x60, 0, {{0, 0}, {7, 0}, {8, 0}}},
  };
  for (const Case& c : cases) {
    fresh();
    memory[Maria::CTRL] = c.ctrl;
    memory[Maria::CHARBASE] = c.charbase;
    zone(0, c.zone_flags, LIST);
    // Under the characters, for those at position 0: 8 entries of colour 3
    // from 0xA000; then two characters (codes 0x10, 0x20 at 0x1A00).
    put(LIST, {0x00, 0x1E, 0xA0, 0, 0x00, c.mode, 0x1A, 0x1E, c.position, 0, 0});
    put(0xA000, {0xFF, 0xFF});
    put(0x1A00, {0x10, 0x20});
    for (uint8_t page : {uint8_t(0xC0), uint8_t(0xD0)}) {
      memory[page << 8 | 0x10] = 0xE4;  // 3 2 1 0 (write mode 1: 7 2)
      memory[page << 8 | 0x20] = 0x1B;  // 0 1 2 3
    }
    if (c.position != 0)
      memory[0xA000] = memory[0xA001] = 0;  // nothing below at the edges
    else
      memory[c.charbase << 8 | 0x10] = 0x00;  // a transparent first character over the object
    render(16);
    for (const auto& [position, value] : c.entries)
      EXPECT_EQ(lineBuffer()[position], value) << c.name << " @" << position;
    const unsigned entries = c.mode & 0x80 ? 2 : 4;
    EXPECT_EQ(console().maria.state.line_position, uint8_t(c.position + 2 * entries)) << c.name;
    EXPECT_EQ(console().maria.state.graphics_pointer, uint16_t(c.charbase << 8 | 0x21)) << c.name;
  }
}

// --------------------------------------------------------------- read modes

TEST_F(MariaTest, StoreLineMapsEntriesToColourRegisters) {
  struct Case {
    uint8_t read_mode;
    uint8_t entry;
    uint16_t left, right;  // colour registers shown
  };
  const Case cases[] = {
      {0, 0x0E, 0x2E, 0x2E},
      {0, 0x01, 0x21, 0x21},
      {0, 0x1F, 0x3F, 0x3F},
      {0, 0x1C, 0x20, 0x20},
      {2, 0x08, 0x21, 0x21},
      {2, 0x13, 0x32, 0x32},
      {2, 0x1A, 0x33, 0x31},
      {2, 0x01, 0x20, 0x22},
      {2, 0x04, 0x20, 0x20},
      {3, 0x0E, 0x2E, 0x20},
      {3, 0x1D, 0x20, 0x3E},
      {3, 0x13, 0x32, 0x32},
      {3, 0x00, 0x20, 0x20},
      // Maria never sets an entry's top three bits; an entry with them (from
      // a loaded state, say) shows as the same entry without them.
      {0, 0xEE, 0x2E, 0x2E},
      {2, 0x3A, 0x33, 0x31},
      {3, 0xFD, 0x20, 0x3E},
  };
  // Every entry position, so that both halves of each pixel-pair step are seen.
  for (const Case& c : cases) {
    for (int at : {6, 7}) {
      uint8_t entries[LINE_BUFFER_SIZE] = {};
      entries[at] = c.entry;
      console().maria.storeLine(50, c.read_mode, entries);
      for (int x = 0; x < FRAME_BUFFER_COLUMNS; ++x) {
        const uint16_t reg = x == 2 * at ? c.left : x == 2 * at + 1 ? c.right : Maria::BACKGRND;
        EXPECT_EQ(row(50)[x], colourOf(reg)) << "mode " << int(c.read_mode) << " entry " << std::hex
                                             << int(c.entry) << " column " << std::dec << x;
      }
    }
  }
}

// With a host palette, each row is drawn in host pixels as well; a row drawn
// after a colour register or the read mode changed shows the change in both.
TEST_F(MariaTest, StoreLineDrawsHostPixelsThatFollowTheColourRegisters) {
  uint16_t palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = uint16_t(0xF000 ^ (i * 0x0101));
  console().maria.setColourPalette(palette);
  uint8_t entries[LINE_BUFFER_SIZE] = {};
  entries[0] = 0x01;
  entries[3] = 0x1A;
  struct Step {
    int row;
    uint8_t read_mode;
    uint16_t reg;  // a register changed before the row is drawn (0: none)
    uint8_t value;
  };
  const Step steps[] = {{40, 0, 0, 0}, {41, 0, 0x21, 0x05}, {42, 0, 0, 0},
                        {43, 2, 0, 0}, {44, 2, 0x33, 0x77}, {45, 0, 0x20, 0x99}};
  for (const Step& s : steps) {
    if (s.reg) memory[s.reg] = s.value;
    console().maria.storeLine(s.row, s.read_mode, entries);
    ASSERT_TRUE(console().maria.colourRowCurrent(s.row));
    // Entry 0x01 is colour 1 in 160A; in 320B only its right pixel is drawn.
    const uint8_t left_reg = s.read_mode == 0 ? 0x21 : 0x20;
    EXPECT_EQ(row(s.row)[0], memory[left_reg]) << "row " << s.row;
    EXPECT_EQ(row(s.row)[6], memory[s.read_mode == 0 ? 0x3A : 0x33]) << "row " << s.row;
    for (int x = 0; x < FRAME_BUFFER_COLUMNS; ++x)
      ASSERT_EQ(console().maria.colourFrame[s.row][x], palette[row(s.row)[x]])
          << "row " << s.row << " column " << x;
  }
  console().maria.drawColours(false);
  console().maria.storeLine(46, 0, entries);
  EXPECT_FALSE(console().maria.colourRowCurrent(46));
  EXPECT_TRUE(console().maria.colourRowCurrent(45));
  console().maria.setColourPalette(nullptr);
  EXPECT_FALSE(console().maria.colourRowCurrent(45)) << "drawn through a palette no longer given";
  console().maria.drawColours(true);
}

// Rows whose colour registers stay the same for many lines are drawn two
// entries a look-up from a table worked out once for them. Every row must
// show what the same entries showed when drawn one by one: through many
// steady lines, after a register changes and changes back, across a palette
// change, after rows drawn with the host pixels off, and for entries with a
// top bit set (which Maria never sets, but a loaded state may hold).
TEST_F(MariaTest, SteadyRegistersDrawRowsAsTheyWereDrawnEntryByEntry) {
  uint16_t palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = uint16_t(0x1357 * i + 0x0F0F);
  Maria& maria = console().maria;
  maria.setColourPalette(palette);
  // On a four-byte boundary, as Maria's own line buffers are.
  alignas(4) uint8_t entries[LINE_BUFFER_SIZE] = {};
  for (int x = 0; x < 64; ++x) entries[x] = uint8_t(x & 0x1F);  // every entry on both halves of a pair
  for (int x = 64; x < 72; ++x) entries[x] = uint8_t(0x1F - (x & 7));
  entries[84] = 0xE5;  // a top bit set in a step of eight
  entries[90] = 0x3A;  // and only the lowest of the three in another
  entries[91] = 0x05;
  for (int x = 120; x < 160; x += 3) entries[x] = uint8_t(x);
  // The row each register set and read mode draws, from its first row
  // (drawn entry by entry: the table is worked out only after many).
  std::vector<std::vector<uint8_t>> references;
  auto check = [&](int row_index, const std::vector<uint8_t>& reference, const char* step, int n) {
    ASSERT_EQ(std::vector<uint8_t>(row(row_index), row(row_index) + FRAME_BUFFER_COLUMNS), reference)
        << step << " row " << n;
    if (!maria.colourRowCurrent(row_index)) return;
    for (int x = 0; x < FRAME_BUFFER_COLUMNS; ++x)
      ASSERT_EQ(maria.colourFrame[row_index][x], palette[row(row_index)[x]])
          << step << " row " << n << " @" << x;
  };
  auto draw = [&](uint8_t readMode, const char* step, int lines) {
    for (int n = 0; n < lines; ++n) {
      maria.storeLine(60 + n % 100, readMode, entries);
      if (n == 0) {
        references.emplace_back(row(60), row(60) + FRAME_BUFFER_COLUMNS);
        // In 160A entry e shows colour register 0x20 + e, 0x20 for colour 0.
        for (int x = 0; readMode == 0 && x < 64; ++x) {
          const uint8_t shown = memory[x & 3 ? 0x20 + (x & 0x1F) : 0x20];
          ASSERT_TRUE(row(60)[2 * x] == shown && row(60)[2 * x + 1] == shown) << step << " @" << x;
        }
      }
      check(60 + n % 100, references.back(), step, n);
    }
  };
  draw(0, "steady", 3 * Maria::STEADY_LINES);
  const std::vector<uint8_t> first = references.back();
  memory[0x26] = 0x11;
  draw(0, "register changed", 3 * Maria::STEADY_LINES);
  memory[0x26] = colourOf(0x26);
  maria.storeLine(60, 0, entries);
  check(60, first, "changed back", 0);
  draw(2, "320B", 3 * Maria::STEADY_LINES);
  draw(3, "320A", 3);
  maria.storeLine(60, 0, entries);
  check(60, first, "160A again", 0);
  draw(0, "160A steady again", 3 * Maria::STEADY_LINES);
  for (int i = 0; i < 256; ++i) palette[i] = uint16_t(~palette[i]);
  maria.setColourPalette(palette);
  draw(0, "new palette", 3 * Maria::STEADY_LINES);
  maria.drawColours(false);
  draw(0, "host pixels off", 3 * Maria::STEADY_LINES);
  memory[0x27] = 0x22;
  draw(0, "host pixels off, a register changed", 3 * Maria::STEADY_LINES);
  maria.drawColours(true);
  draw(0, "host pixels on", 3);
  ASSERT_TRUE(maria.colourRowCurrent(62));
}

// A row drawn without host pixels (sixteen entries a look-up where the host
// can) shows what the same row shows when drawn with them, entry by entry:
// every entry on every position of a step, in each read mode, through
// registers that change between rows; and a row holding an entry with a top
// bit set (which Maria never builds, but a loaded state may hold) is drawn
// whole, whatever a faster way had already drawn of it.
TEST_F(MariaTest, RowsWithoutHostPixelsShowWhatRowsWithThemShow) {
  uint16_t palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = uint16_t(i);
  Maria& maria = console().maria;
  maria.setColourPalette(palette);
  struct Row {
    const char* name;
    int stride;  // entry x is (x * stride + shift) & 0x1F
    int shift;
    int odd_at;  // an entry with a top bit set here (-1: none)
    uint8_t odd;
  };
  const Row rows[] = {
      {"every entry", 1, 0, -1, 0},       {"every entry, shifted", 1, 9, -1, 0},
      {"strided", 7, 3, -1, 0},           {"background", 0, 0, -1, 0},
      {"top bit late", 5, 1, 150, 0x81},  {"top bit early", 3, 2, 2, 0x3F},
      {"lowest top bit", 1, 0, 77, 0x20},
  };
  uint8_t seed = 1;
  for (uint8_t readMode : {0, 2, 3}) {
    for (const Row& r : rows) {
      for (uint16_t reg = 0x20; reg < 0x40; ++reg) {
        if (reg == Maria::DPPH || reg == Maria::DPPL || reg == Maria::CHARBASE || reg == Maria::CTRL)
          continue;
        seed = uint8_t(seed * 37 + 11);
        memory[reg] = seed;
      }
      alignas(4) uint8_t entries[LINE_BUFFER_SIZE];
      for (int x = 0; x < LINE_BUFFER_SIZE; ++x) entries[x] = uint8_t((x * r.stride + r.shift) & 0x1F);
      if (r.odd_at >= 0) entries[r.odd_at] = r.odd;
      maria.drawColours(true);
      maria.storeLine(70, readMode, entries);
      const std::vector<uint8_t> reference(row(70), row(70) + FRAME_BUFFER_COLUMNS);
      // Something else in the row first, so that a pixel left undrawn shows.
      std::memset(maria.frameBuffer[71], 0x5A, FRAME_BUFFER_COLUMNS);
      maria.drawColours(false);
      maria.storeLine(71, readMode, entries);
      EXPECT_EQ(std::vector<uint8_t>(row(71), row(71) + FRAME_BUFFER_COLUMNS), reference)
          << r.name << ", read mode " << int(readMode);
      for (int x = 0; readMode == 0 && x < LINE_BUFFER_SIZE; ++x) {
        const uint8_t e = entries[x] & 0x1F;
        const uint8_t shown = memory[e & 3 ? 0x20 + e : 0x20];
        ASSERT_TRUE(row(71)[2 * x] == shown && row(71)[2 * x + 1] == shown) << r.name << " @" << x;
      }
    }
  }
  maria.drawColours(true);
}

TEST_F(MariaTest, ReadModeOneKeepsTheLastPicture) {
  zone(0, 0x00, LIST);
  put(LIST, oneByte(0xA000, 0));
  memory[0xA000] = 0xFF;
  drawRow10();
  ASSERT_EQ(row(10)[0], colourOf(0x23));
  std::vector<uint8_t> picture(row(10), row(10) + FRAME_BUFFER_COLUMNS);

  memory[Maria::CTRL] = DMA_ON | 0x01;
  memory[0xA000] = 0x55;  // what this frame would draw
  drawRow10();
  EXPECT_EQ(std::vector<uint8_t>(row(10), row(10) + FRAME_BUFFER_COLUMNS), picture);
}

// The console's named modes: a write mode with a read mode, one graphics byte
// drawn through renderLine at position 0 and read from the FrameBuffer.
TEST_F(MariaTest, NamedModesShowTheirPixels) {
  struct Case {
    const char* name;
    uint8_t write_mode;  // header mode-byte bit 7
    uint8_t read_mode;
    uint8_t data;
    uint8_t palette;
    std::vector<uint16_t> pixels;  // colour register of screen columns 0, 1, ...
  };
  const Case cases[] = {
      {"160A", 0x00, 0, 0x1B, 2, {0x20, 0x20, 0x29, 0x29, 0x2A, 0x2A, 0x2B, 0x2B, 0x20}},
      {"160B", 0x80, 0, 0x9C, 0, {0x2E, 0x2E, 0x21, 0x21, 0x20}},
      {"160B upper palettes", 0x80, 0, 0x9C, 5, {0x3E, 0x3E, 0x31, 0x31, 0x20}},
      {"320A", 0x00, 3, 0xB1, 1, {0x26, 0x20, 0x26, 0x26, 0x20, 0x20, 0x20, 0x26, 0x20}},
      {"320B", 0x80, 2, 0xAA, 4, {0x33, 0x31, 0x33, 0x31, 0x20}},
      {"320C", 0x80, 3, 0x96, 4, {0x36, 0x20, 0x20, 0x3A, 0x20}},
      {"320D", 0x00, 2, 0x87, 6, {0x33, 0x31, 0x20, 0x20, 0x31, 0x33, 0x33, 0x33, 0x20}},
  };
  for (const Case& c : cases) {
    fresh();
    memory[Maria::CTRL] = uint8_t(DMA_ON | c.read_mode);
    zone(0, 0x00, LIST);
    put(LIST, {0x00, uint8_t(0x40 | c.write_mode), 0xA0, uint8_t(c.palette << 5 | 0x1F), 0, 0, 0});
    memory[0xA000] = c.data;
    drawRow10();
    for (size_t x = 0; x < c.pixels.size(); ++x)
      EXPECT_EQ(row(10)[x], colourOf(c.pixels[x])) << c.name << " column " << x;
  }
}

// --------------------------------------------------- interrupts and frames

// The interrupt is asked for as its entry is loaded: the first at the first
// DMA line, every other at the end of the previous zone's last fetch. The
// frame loop enters it once the DMA is over; it costs Maria nothing.
TEST_F(MariaTest, DisplayListInterruptIsAskedForAsItsEntryIsLoaded) {
  zone(0, 0x80, LIST);  // line 16
  zone(1, 0x01, LIST);  // lines 17-18, no interrupt
  zone(2, 0x80, LIST);  // line 19, loaded at the end of line 18
  zone(3, 0x80, LIST);  // line 20, loaded at the end of line 19
  zone(4, 0x8F, LIST);  // loaded at the end of line 20
  put(LIST, oneByte(0xA000, 0));
  const std::pair<uint16_t, bool> lines[] = {{16, true}, {17, false}, {18, true},
                                             {19, true}, {20, true},  {21, false}};
  for (const auto& [line, asked] : lines) {
    console().maria.state.dli_pending = false;
    const int32_t entries = (line == 16 ? 1 : 0) + (line != 17 && line != 21 ? 1 : 0);
    EXPECT_EQ(render(line), Maria::DMA_LINE_CLOCKS + entries * Maria::ZONE_ENTRY_CLOCKS + 11) << line;
    EXPECT_EQ(console().maria.state.dli_pending, asked) << line;
  }
}

TEST_F(MariaTest, WholeFrameDrawsEachLineOnTheNext) {
  constexpr uint16_t EMPTY = LIST, OBJECT = LIST + 0x10;
  put(EMPTY, {0, 0});
  put(OBJECT, oneByte(0xA000, 10, 1));  // one byte of colour 3, palette 1, at positions 10-13
  for (int page = 0; page < 8; ++page) memory[0xA000 + 0x100 * page] = 0xFF;
  zone(0, 0x09, EMPTY);                               // fetched on lines 16-25
  zone(1, 0x07, OBJECT);                              // fetched on lines 26-33
  for (int i = 2; i < 17; ++i) zone(i, 0x0F, EMPTY);  // up to the end of the window

  for (uint8_t background : {0x0E, 0x44}) {
    memory[Maria::BACKGRND] = background;
    int32_t total = 0;
    for (uint16_t line = 1; line <= 262; ++line) {
      const int32_t cost = render(line);
      total += cost;
      const bool zoneEnds = line == 25 || line == 33 || (line > 33 && (line - 33) % 16 == 0);
      const int32_t expected = line < 16 || line > 258
                                   ? 0
                                   : Maria::DMA_LINE_CLOCKS +
                                         (line == 16 || zoneEnds ? Maria::ZONE_ENTRY_CLOCKS : 0) +
                                         (line >= 26 && line <= 33 ? 11 : 0);
      ASSERT_EQ(cost, expected) << "line " << line;
    }
    EXPECT_EQ(total, 243 * 22 + 17 * 10 + 8 * 11);

    for (int r = 0; r < FRAME_BUFFER_ROWS; ++r) {
      const bool picture = r >= FIRST_PICTURE_ROW && r <= LAST_PICTURE_ROW;
      const bool object = r >= 11 && r <= 18;  // lines 27-34 show what lines 26-33 fetched
      for (int x = 0; x < FRAME_BUFFER_COLUMNS; ++x) {
        const uint8_t expected = !picture ? 0 : object && x >= 20 && x < 28 ? colourOf(0x27) : background;
        ASSERT_EQ(row(r)[x], expected) << "background " << int(background) << " row " << r << " column " << x;
      }
    }
  }
}

TEST_F(MariaTest, ResetAndClearFrameEmptyThePicture) {
  std::memset(console().maria.frameBuffer, 0x77, sizeof console().maria.frameBuffer);
  console().maria.state.line_number = 200;
  console().maria.reset();
  EXPECT_EQ(console().maria.state.line_number, 1);
  EXPECT_EQ(row(0)[0], 0);
  EXPECT_EQ(row(FRAME_BUFFER_ROWS - 1)[FRAME_BUFFER_COLUMNS - 1], 0);
  std::memset(console().maria.frameBuffer, 0x77, sizeof console().maria.frameBuffer);
  console().maria.clearFrame();
  EXPECT_EQ(row(120)[160], 0);
  EXPECT_EQ(row(FRAME_BUFFER_ROWS - 1)[FRAME_BUFFER_COLUMNS - 1], 0);
}

}  // namespace
