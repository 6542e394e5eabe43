// The project's own cartridges, played through the runner in-process: each
// test cartridge must load with its type and POKEY flag and, after hundreds
// of frames, hold in RAM and show in the FrameBuffer what its source says;
// the default cartridge must answer its joystick, buttons and switches.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Korvaxeon.h"
#include "Runner.h"
#include "TestSupport.h"

#ifndef KORVAXEON_CARTS_DIR
#error "carts/CMakeLists.txt defines where the cartridges are built"
#endif

namespace {

const std::string CARTS = KORVAXEON_CARTS_DIR;
const std::string HOME = KORVAXEON_HOME_DIR;
const std::string DATA = KORVAXEON_DATA_DIR;

// Runs the runner on a command line; the result line is kept for messages.
struct RunResult {
  int exitCode = -1;
  std::string output;
};

RunResult runRunner(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"korvaxeon-run"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  FILE* err = std::tmpfile();
  RunResult run;
  run.exitCode = runner::runCommandLine(test::console(), int(argv.size()), argv.data(), out, err);
  std::fclose(out);
  std::fclose(err);
  run.output = text ? text : "";
  std::free(text);
  return run;
}

RunResult play(const std::string& cartridge, uint32_t frames, std::vector<std::string> extra = {}) {
  extra.insert(extra.begin(), {"--frames", std::to_string(frames)});
  extra.push_back(cartridge);
  RunResult run = runRunner(extra);
  EXPECT_EQ(run.exitCode, runner::EXIT_OK) << cartridge << ": " << run.output;
  return run;
}

const uint8_t* ram() { return test::console().memory.base(); }
uint16_t ram16(uint16_t address) { return uint16_t(ram()[address] | ram()[address + 1] << 8); }

std::string textFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// --- The test cards (tests/testcard.inc) -----------------------------------

constexpr uint16_t RESULT = 0x2200;  // the cartridge's findings, NUL-terminated
constexpr uint16_t FRAMES = 0x2280;  // frames its main loop has seen
constexpr int WANT_LINE = 3;
constexpr int GOT_LINE = 4;
constexpr int TEXT_LEFT = 32;  // first pixel of the text lines
constexpr int CELL = 8;        // pixels of a character
constexpr int TEXT_COLOUR = 0x0F;

int textRow(int line) { return 17 + 8 * line; }  // the first of its 7 lit rows

std::string result() { return reinterpret_cast<const char*>(ram() + RESULT); }

// The pixels of text line `line` from character column `column` on.
std::vector<uint8_t> textPixels(int line, int column) {
  Console& console = test::console();
  std::vector<uint8_t> pixels;
  for (int row = textRow(line); row < textRow(line) + 7; ++row)
    for (int x = TEXT_LEFT + CELL * column; x < FRAME_BUFFER_COLUMNS; ++x)
      pixels.push_back(console.maria.frameBuffer[row][x]);
  return pixels;
}

int countColour(int firstRow, int lastRow, uint8_t colour) {
  Console& console = test::console();
  int count = 0;
  for (int row = firstRow; row <= lastRow; ++row)
    for (int x = 0; x < FRAME_BUFFER_COLUMNS; ++x) count += console.maria.frameBuffer[row][x] == colour;
  return count;
}

struct BankCase {
  const char* file;
  uint8_t type;
  const char* found;  // what the cartridge reads from its banks, in its order
  bool pokey;
};

// Each bank starts with its number as an ASCII digit; the sources say in
// which order the cartridge selects and reads them.
// clang-format off
const BankCase BANK_CASES[] = {
    {"bank0.a78", CART_PLAIN, "012", false},                  // the three 16 KB blocks
    {"bank1.a78", CART_BANKED, "0123456777", false},          // window 0-7, 8 ignored, fixed 7
    {"bank2.a78", CART_BANKED_LARGE, "12345678808", false},   // window v+1, 9 ignored, 0 low, 8 high
    {"bank3.a78", CART_BANKED_RAM, "01234567RAM7", false},    // window, RAM at 0x4000 read back
    {"bank4.a78", CART_BANKED_LOW_ROM, "0123456767", false},  // window, bank 6 low (not writable)
    {"bank5.a78", CART_LOW_WINDOW, "0111023", false},         // 0, 1, 3 and 0x8001 ignored, 0, fixed
    {"bank6.a78", CART_HIGH_SELECT, "0012345673X6Y7", false}, // 0, 0-7, FF8B = 3, the fixed pieces
    {"linear52.a78", CART_PLAIN, "348C3", false},             // from 0x3000, which stays ROM
    {"ram4000.a78", CART_PLAIN_RAM, "RAM--", false},          // RAM read back, 0x4123 and 0x4456 apart
    {"mirrorram.a78", CART_PLAIN_MIRROR_RAM, "RAMX-", false}, // 0x4023 and 0x4123 one cell
    {"haltram.a78", CART_PLAIN_HALT_RAM, "RAM-H", false},     // 0x4456 written through 0xC456
    {"sgram0450.a78", CART_BANKED_RAM, "01234567RAMP", true}, // word 0x0046: banks, RAM, POKEY found
    // Bank sets of two SuperGame halves: the processor reads its banks and the
    // halt-banked RAM, written at 0xC123 and 0xFFF0; the text shows through Maria's font.
    {"banksetsg.a78", CART_BANKED_HALT_RAM, "01234567HRP", true},
};
// clang-format on

TEST(TestCartridges, EveryBankSwitchingTypeSeesItsBanks) {
  Console& console = test::console();
  for (const BankCase& c : BANK_CASES) {
    SCOPED_TRACE(c.file);
    play(CARTS + "/" + c.file, 300);
    EXPECT_EQ(console.cartridge.info.type, c.type);
    EXPECT_EQ(console.cartridge.info.pokey, c.pokey);
    EXPECT_EQ(result(), c.found);
    EXPECT_GE(ram16(FRAMES), 295) << "the main loop stalled";
    EXPECT_LE(ram16(FRAMES), 300);
    // The "GOT" line is drawn from what was read, the "WANT" line from the
    // ROM's own text: their digits must look the same on screen.
    EXPECT_EQ(textPixels(GOT_LINE, 5), textPixels(WANT_LINE, 5));
    EXPECT_GT(countColour(textRow(GOT_LINE), textRow(GOT_LINE) + 6, TEXT_COLOUR), 0);
  }
}

// The digest line of the database's first record.
std::string firstDigest(const std::string& database) {
  std::istringstream lines(textFile(database));
  std::string line;
  while (std::getline(lines, line))
    if (line.size() > 33 && line[0] == '[') return line.substr(1, 32);
  return "";
}

TEST(TestCartridges, HeaderlessCopyTakesItsTypeFromTheDatabase) {
  Console& console = test::console();
  // A cartridge of another type first: the headerless image must not simply
  // keep the properties the last one left behind.
  play(CARTS + "/bank6.a78", 5);
  ASSERT_EQ(console.cartridge.info.type, CART_HIGH_SELECT);

  play(CARTS + "/bank1.bin", 300, {"--db", HOME + "/korvaxeon.dat"});
  EXPECT_EQ(firstDigest(DATA + "/korvaxeon.dat"), console.cartridge.info.digest)
      << "data/korvaxeon.dat no longer lists the digest of bank1.bin: update its record";
  EXPECT_EQ(console.cartridge.info.title, "Korvaxeon headerless bank test");
  EXPECT_EQ(console.cartridge.info.type, CART_BANKED);
  EXPECT_EQ(result(), "0123456777");

  // The same ROM with its header has the same digest.
  std::string headerless = console.cartridge.info.digest;
  play(CARTS + "/bank1.a78", 1);
  EXPECT_EQ(console.cartridge.info.digest, headerless);
}

TEST(TestCartridges, PokeyCartridgePlaysItsFirstChannel) {
  Console& console = test::console();
  play(CARTS + "/pokey.a78", 300);
  EXPECT_EQ(console.cartridge.info.type, CART_PLAIN);
  EXPECT_TRUE(console.cartridge.info.pokey);
  EXPECT_EQ(result(), "POKEY");
  // Volume 8: the level alternates between silence (8) and 4 x 8 + 8.
  int low = 0, high = 0, changes = 0;
  for (int i = 0; i < SAMPLES_PER_FRAME; ++i) {
    uint8_t s = console.pokey.samples[i];
    ASSERT_TRUE(s == 8 || s == 40) << "sample " << i << " is " << int(s);
    (s == 8 ? low : high)++;
    if (i > 0 && s != console.pokey.samples[i - 1]) ++changes;
  }
  EXPECT_GT(low, 100);
  EXPECT_GT(high, 100);
  EXPECT_GT(changes, 50);  // a tone, not a level
  for (int i = 0; i < SAMPLES_PER_FRAME; ++i)
    ASSERT_EQ(console.tia.samples[i], 0) << "the TIA must stay silent";
}

// modes.s and indirect.s give colour register 0x20 + i the value i x 8 + 4.
uint8_t reg(int index) { return uint8_t(index * 8 + 4); }

// Expected pixels from register indices: one per pixel (320 modes) or one per
// line-buffer position, shown twice (160 modes); the rest of the row is the
// background.
std::vector<uint8_t> pixels320(const std::vector<int>& indices) {
  std::vector<uint8_t> row(FRAME_BUFFER_COLUMNS, reg(0));
  for (size_t i = 0; i < indices.size(); ++i) row[i] = reg(indices[i]);
  return row;
}
std::vector<uint8_t> pixels160(const std::vector<int>& indices) {
  std::vector<uint8_t> row(FRAME_BUFFER_COLUMNS, reg(0));
  for (size_t i = 0; i < indices.size(); ++i) row[2 * i] = row[2 * i + 1] = reg(indices[i]);
  return row;
}

std::vector<uint8_t> frameRow(int row) {
  Console& console = test::console();
  return std::vector<uint8_t>(console.maria.frameBuffer[row],
                              console.maria.frameBuffer[row] + FRAME_BUFFER_COLUMNS);
}

TEST(TestCartridges, GraphicsModesDrawTheirBands) {
  play(CARTS + "/modes.a78", 300);
  EXPECT_GE(ram16(FRAMES), 295);
  struct Band {
    const char* what;
    std::vector<uint8_t> row;
  };
  // The objects of each band are listed at the top of modes.s.
  const Band bands[] = {
      {"160A, then a 4-byte header in the same write mode",
       pixels160({0, 9, 10, 11, 11, 10, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 13, 14, 15})},
      {"160B: palette bits from the data", pixels160({0x13, 0, 0x1E, 0x19})},
      {"320A: set bits in colour 2", pixels320({6, 0, 6, 0, 0, 6, 0, 6, 0, 0, 0, 0, 6, 6, 6, 6})},
      {"320B", pixels320({0x12, 0, 0x11, 0x13, 0x11, 0x11, 0x12, 0x12})},
      {"320C", pixels320({0x16, 0, 0x1A, 0, 0, 0x1E, 0, 0x1E})},
      {"320D", pixels320({3, 1, 1, 3, 3, 3, 0, 0, 1, 3, 0, 0, 0, 0, 1, 3})},
      {"kangaroo: a transparent pixel clears what is below", pixels160({7, 7, 0, 9, 10, 11, 7, 7})},
      {"holey DMA: the hole draws nothing", pixels160({7, 7, 7, 7, 7, 7, 7, 7, 9, 9, 9, 9})},
      {"holey DMA with kangaroo: the hole clears", pixels160({0, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9})},
  };
  for (size_t n = 0; n < std::size(bands); ++n) {
    SCOPED_TRACE("band " + std::to_string(n) + ", " + bands[n].what);
    int top = 17 + 8 * int(n);
    for (int row = top; row < top + 7; ++row) EXPECT_EQ(frameRow(row), bands[n].row) << "row " << row;
    EXPECT_EQ(frameRow(top + 7), pixels320({})) << "the band's last line is blank";
  }
}

TEST(TestCartridges, IndirectModeFetchesCharacters) {
  play(CARTS + "/indirect.a78", 300);
  EXPECT_GE(ram16(FRAMES), 295);
  for (int line = 0; line < 7; ++line) {
    SCOPED_TRACE("line " + std::to_string(line) + " of the zones");
    // Character 5 follows the zone offset (7 on the first line): colour 1 on
    // odd offsets, colour 2 on even ones.
    int five = (7 - line) % 2 ? 5 : 6;
    EXPECT_EQ(frameRow(17 + line),
              pixels160({5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 0, 5, 6, 7, 0, 0, 0, 0, five, five, five, five}))
        << "one-byte characters 1 2 3 4 0 5 in palette 1";
    EXPECT_EQ(frameRow(25 + line),
              pixels160({9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11, 0, 9, 10, 11, 11, 10, 9, 0}))
        << "two-byte characters 1 3 6 in palette 2";
  }
  EXPECT_EQ(frameRow(24), pixels320({}));
  EXPECT_EQ(frameRow(32), pixels320({}));
  EXPECT_GT(countColour(33, 39, reg(2)), 100) << "the label in the cartridge's font";
}

TEST(TestCartridges, DisplayListInterruptOnEveryLine) {
  Console& console = test::console();
  play(CARTS + "/dli.a78", 300);
  // The first two zone entries are both loaded during line 16's DMA, and the
  // processor takes their interrupts as one; then one at the end of every
  // DMA line from 17 to 258.
  EXPECT_EQ(ram16(RESULT), 243);
  EXPECT_GE(ram16(FRAMES), 295);
  // The handler puts its count into the background colour: each row one above
  // the row before, all across.
  for (int row = FIRST_PICTURE_ROW; row <= LAST_PICTURE_ROW; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(frameRow(row), std::vector<uint8_t>(FRAME_BUFFER_COLUMNS, console.maria.frameBuffer[row][0]));
    if (row > FIRST_PICTURE_ROW) {
      EXPECT_EQ(console.maria.frameBuffer[row][0], uint8_t(console.maria.frameBuffer[row - 1][0] + 1));
    }
  }
}

// --- The default cartridge (default.s) --------------------------------------

const std::string DEFAULT_CART = HOME + "/default.a78";
constexpr uint16_t FRAME = 0x40;
constexpr uint16_t SPRITE_X = 0x42;
constexpr uint16_t SPRITE_Y = 0x43;
constexpr uint16_t SWITCHES = 0x44;
constexpr uint8_t SPRITE_X0 = 76, SPRITE_Y0 = 60;
constexpr uint8_t SPRITE_COLOUR = 0x0F;
constexpr int BARS_TOP = 49;  // picture row of bar 0's first line
constexpr int BARS_LEFT = 32;
constexpr int TITLE_ROWS[] = {17, 32};
constexpr int STATUS_ROWS[] = {185, 199};  // the switch and difficulty lines

int spriteRow() { return BARS_TOP + ram()[SPRITE_Y]; }
int spriteColumn() { return 2 * ram()[SPRITE_X]; }
bool inSprite(int row, int x) {
  return row >= spriteRow() && row < spriteRow() + 8 && x >= spriteColumn() && x < spriteColumn() + 16;
}

TEST(DefaultCartridge, ShowsTitleAndPaletteForThousandsOfFrames) {
  Console& console = test::console();
  RunResult run = play(DEFAULT_CART, 3000);
  EXPECT_NE(run.output.find("title=\"KORVAXEON\""), std::string::npos) << run.output;
  EXPECT_EQ(console.cartridge.info.type, CART_PLAIN);
  EXPECT_GE(ram16(FRAME), 2990) << "the main loop stalled";

  // Bar h, luminance l: 7 rows of colour h x 16 + l, 16 pixels wide, then a
  // blank row; the interrupts rewrite the colours for every bar.
  for (int h = 0; h < 16; ++h) {
    for (int line = 0; line < 8; ++line) {
      int row = BARS_TOP + 8 * h + line;
      for (int x = 0; x < FRAME_BUFFER_COLUMNS; ++x) {
        if (inSprite(row, x)) continue;
        int l = (x - BARS_LEFT) / 16;
        bool bar = line < 7 && x >= BARS_LEFT && l < 16;
        ASSERT_EQ(console.maria.frameBuffer[row][x], bar ? uint8_t(h << 4 | l) : 0)
            << "row " << row << ", x " << x;
      }
    }
  }
  // KORVAXEON: lit pixels of one colour, of luminance 10 (the hue cycles).
  uint8_t title = console.maria.frameBuffer[TITLE_ROWS[0]][125];  // the K's upright
  EXPECT_EQ(title & 0x0F, 0x0A);
  EXPECT_EQ(countColour(TITLE_ROWS[0], TITLE_ROWS[1], title) + countColour(TITLE_ROWS[0], TITLE_ROWS[1], 0),
            16 * FRAME_BUFFER_COLUMNS);
  EXPECT_GT(countColour(TITLE_ROWS[0], TITLE_ROWS[1], title), 250);
  EXPECT_EQ(console.maria.frameBuffer[spriteRow() + 3][spriteColumn()], SPRITE_COLOUR);
}

TEST(DefaultCartridge, JoystickMovesTheSprite) {
  Console& console = test::console();
  struct Case {
    const char* press;
    int dx, dy;
  };
  const Case cases[] = {{"J1_RIGHT", 1, 0}, {"J1_LEFT", -1, 0}, {"J1_DOWN", 0, 1}, {"J1_UP", 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    play(DEFAULT_CART, 60, {"--press", std::string(c.press) + "@1-40"});
    int x = ram()[SPRITE_X], y = ram()[SPRITE_Y];
    // One step a frame while the stick is held (the first frame may go to
    // setting up), none after.
    EXPECT_NEAR(x, SPRITE_X0 + 40 * c.dx, 1);
    EXPECT_NEAR(y, SPRITE_Y0 + 40 * c.dy, 1);
    EXPECT_EQ(console.maria.frameBuffer[spriteRow() + 3][spriteColumn() + 1], SPRITE_COLOUR)
        << "drawn where it went";
    // Where it started shows the bars again.
    int row = BARS_TOP + SPRITE_Y0 + 3, column = 2 * SPRITE_X0 + 8;
    if (!inSprite(row, column)) {
      EXPECT_NE(console.maria.frameBuffer[row][column], SPRITE_COLOUR);
    }
  }
  play(DEFAULT_CART, 60);
  EXPECT_EQ(ram()[SPRITE_X], SPRITE_X0);
  EXPECT_EQ(ram()[SPRITE_Y], SPRITE_Y0);
}

// A stand-in boot ROM of 4 KB at 0xF000 that hands over as the console's
// does: it cannot switch itself out while running from 0xF000, so it copies a
// stub into RAM, which writes 22 to INPTCTRL and jumps through the reset
// vector of the cartridge now mapped. It leaves decimal mode on.
test::Bytes handOverBios() {
  test::Bytes rom(4096, 0x00);
  const test::Bytes code = {
      0xF8,              // F000 sed
      0xA2, 0x00,        // F001 ldx #0
      0xBD, 0x20, 0xF0,  // F003 lda stub,x
      0x9D, 0x00, 0x23,  // F006 sta $2300,x
      0xE8,              // F009 inx
      0xE0, 0x08,        // F00A cpx #8
      0xD0, 0xF5,        // F00C bne F003
      0x4C, 0x00, 0x23,  // F00E jmp $2300
  };
  const test::Bytes stub = {0xA9, 0x16, 0x85, 0x01, 0x6C, 0xFC, 0xFF};  // lda #22, sta INPTCTRL, jmp ($FFFC)
  std::copy(code.begin(), code.end(), rom.begin());
  std::copy(stub.begin(), stub.end(), rom.begin() + 0x20);
  rom[0x30] = 0x40;  // rti
  const uint8_t vectors[] = {0x30, 0xF0, 0x00, 0xF0, 0x30, 0xF0};
  std::copy(std::begin(vectors), std::end(vectors), rom.end() - 6);
  return rom;
}

TEST(DefaultCartridge, StartsAfterABootRomsHandOver) {
  Console& console = test::console();
  test::TempDir dir;
  test::writeFile(dir.file("7800.rom"), handOverBios());
  play(DEFAULT_CART, 300, {"--bios", dir.file("7800.rom")});
  console.bios.enabled = false;  // for whatever runs next on this console
  console.bios.release();
  EXPECT_GE(ram16(FRAME), 295);
  EXPECT_EQ(console.maria.frameBuffer[BARS_TOP + 8 * 5 + 2][BARS_LEFT + 16 * 9 + 4], 0x59)
      << "bar 5, luminance 9";
  EXPECT_EQ(console.maria.frameBuffer[spriteRow() + 3][spriteColumn()], SPRITE_COLOUR);
}

// Level changes in the last frame's TIA samples.
int toneChanges() {
  Console& console = test::console();
  int changes = 0;
  for (int i = 1; i < SAMPLES_PER_FRAME; ++i) changes += console.tia.samples[i] != console.tia.samples[i - 1];
  return changes;
}

TEST(DefaultCartridge, FireButtonsPlayATone) {
  Console& console = test::console();
  play(DEFAULT_CART, 120);
  EXPECT_EQ(toneChanges(), 0);
  for (int i = 0; i < SAMPLES_PER_FRAME; ++i)
    ASSERT_EQ(console.tia.samples[i], 0) << "silent without a button";

  play(DEFAULT_CART, 120, {"--press", "J1_FIRE1@60-120"});
  int low = toneChanges();
  EXPECT_GT(low, 20);
  bool loud = false;
  for (int i = 0; i < SAMPLES_PER_FRAME; ++i) loud = loud || console.tia.samples[i] > 0;
  EXPECT_TRUE(loud);

  play(DEFAULT_CART, 120, {"--press", "J1_FIRE2@60-120"});
  EXPECT_GT(toneChanges(), low) << "button 2 plays higher";

  play(DEFAULT_CART, 120, {"--press", "J1_FIRE1@10-50"});
  EXPECT_EQ(toneChanges(), 0) << "the tone stops with the button";
}

TEST(DefaultCartridge, SwitchesChangeTheStatusLines) {
  play(DEFAULT_CART, 120);
  EXPECT_EQ(ram()[SWITCHES] & 0xCB, 0xCB) << "no switch pressed, both difficulties at A";
  std::vector<std::vector<uint8_t>> plain;
  for (int row = FIRST_PICTURE_ROW; row <= LAST_PICTURE_ROW; ++row) plain.push_back(frameRow(row));

  struct Case {
    const char* press;
    uint8_t bit;  // of SWCHB
  };
  const Case cases[] = {{"RESET", 0x01}, {"SELECT", 0x02}, {"PAUSE", 0x08}, {"LDIFF", 0x40}, {"RDIFF", 0x80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    play(DEFAULT_CART, 120, {"--press", std::string(c.press) + "@1-120"});
    EXPECT_EQ(ram()[SWITCHES] & 0xCB, 0xCB & ~c.bit);
    bool statusChanged = false;
    for (int row = FIRST_PICTURE_ROW; row <= LAST_PICTURE_ROW; ++row) {
      bool same = frameRow(row) == plain[size_t(row - FIRST_PICTURE_ROW)];
      if (row >= STATUS_ROWS[0] && row <= STATUS_ROWS[1])
        statusChanged = statusChanged || !same;
      else
        EXPECT_TRUE(same) << "row " << row << " changed, outside the status lines";
    }
    EXPECT_TRUE(statusChanged);
  }
}

// --- The staged working directory --------------------------------------------

bool isFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The build tree's data folder holds what the program ships and nothing of
// the player's: those folders are made in the user folder.
TEST(StagedHome, HoldsTheShippedFilesOnly) {
  for (const char* file : {"help.txt", "korvaxeon.dat"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(textFile(HOME + "/" + file), textFile(DATA + "/" + file));
    EXPECT_FALSE(textFile(HOME + "/" + file).empty());
  }
  for (const char* folder : {"roms", "save", "scr", "set", "kbd", "joy", "cht", "txt"})
    EXPECT_FALSE(isFolder(HOME + "/" + folder)) << folder;
}

// A help line as the handheld shows it: without the mark of the lines for
// one kind of machine, and "{B}" as the button's label "B" (the viewer keeps
// the columns after it where the labels put them).
std::string handheldHelpLine(std::string line) {
  for (const char* mark : {"{desktop}", "{handheld}"})
    if (line.rfind(mark, 0) == 0) line.erase(0, std::strlen(mark));
  for (const char* label : {"UP", "RIGHT", "DOWN", "LEFT", "X", "A", "B", "Y", "SELECT", "START", "L", "R"}) {
    const std::string token = std::string("{") + label + "}";
    for (size_t at = line.find(token); at != std::string::npos; at = line.find(token, at))
      line.replace(at, token.size(), label);
  }
  return line;
}

TEST(StagedHome, HelpTextFitsTheViewer) {
  // The help viewer shows 53 characters a line; its lines end in a line feed.
  // The desktop's key names are checked by the viewer's own tests.
  std::istringstream lines(textFile(DATA + "/help.txt"));
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_LE(handheldHelpLine(line).size(), 53u) << "line " << count << ": " << line;
    EXPECT_EQ(line.find_first_of("\r\t"), std::string::npos) << "line " << count;
  }
  EXPECT_GT(count, 24) << "more than one page";
}

}  // namespace
