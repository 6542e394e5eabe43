// The project's cartridges in today's header forms, played through the
// runner in-process: POKEYs wherever the header puts them (found by the
// program's own detection and heard in the runner's WAV), SuperGame at 32
// banks, RAM banks, bank sets and the High Score Cartridge.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "HighScore.h"
#include "Korvaxeon.h"
#include "PlayCartridge.h"
#include "Runner.h"
#include "TestSupport.h"

#ifndef KORVAXEON_CARTS_DIR
#error "carts/CMakeLists.txt defines where the cartridges are built"
#endif

namespace {

const std::string CARTS = KORVAXEON_CARTS_DIR;
constexpr uint16_t RESULT = 0x2200;  // the test card's findings, NUL-terminated
constexpr uint32_t SAMPLE_RATE = 31440;
constexpr size_t WAV_HEADER = 44;

std::string result() { return reinterpret_cast<const char*>(test::console().memory.base() + RESULT); }

// The tone in a WAV's last second: level changes a second, halved.
double toneFrequency(const test::Bytes& wav) {
  if (wav.size() < WAV_HEADER + SAMPLE_RATE) return 0;
  int changes = 0;
  for (size_t i = wav.size() - SAMPLE_RATE + 1; i < wav.size(); ++i) changes += wav[i] != wav[i - 1];
  return changes / 2.0;
}

struct PokeyCartCase {
  const char* file;
  uint8_t locations;
  const char* detected;
  double tone;  // Hz; 0 for silence
};

TEST(CartridgeFormats, PokeyAnswersAndPlaysWhereverTheHeaderPutsIt) {
  Console& console = test::console();
  // AUDF1 = 9 from the 64 kHz base: 1789773 / (2 x 10 x 28) = 3196 Hz.
  const PokeyCartCase cases[] = {
      {"pokey4000.a78", CART_POKEY_AT_4000, "POKEY", 3196},
      {"pokey0450.a78", CART_POKEY_AT_0450, "POKEY", 3196},
      {"pokey0440.a78", CART_POKEY_AT_0440, "POKEY", 3196},
      {"pokey0800.a78", CART_POKEY_AT_0800, "POKEY", 3196},
      {"pokeynone.a78", 0, "NONE", 0},
  };
  test::TempDir dir;
  for (const PokeyCartCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string wav = dir.file("tone.wav");
    test::playCartridge(CARTS + "/" + c.file, 120, {"--wav", wav});
    EXPECT_EQ(console.cartridge.info.pokey_locations, c.locations);
    EXPECT_EQ(result(), c.detected);
    EXPECT_NEAR(toneFrequency(test::readFile(wav)), c.tone, c.tone * 0.03 + 1);
  }
}

TEST(CartridgeFormats, TwoPokeysAreFoundAndMixedWithoutClipping) {
  test::TempDir dir;
  const std::string wav = dir.file("two.wav");
  std::string line = test::playCartridge(CARTS + "/pokeydual.a78", 120, {"--wav", wav});
  EXPECT_NE(line.find(" pokey=1 "), std::string::npos) << line;
  EXPECT_NE(line.find(" pokeyat=0450+0440 "), std::string::npos) << line;
  EXPECT_EQ(result(), "POKEY");
  // Squares of volume 8 and 4: silence, each alone and both. Each chip adds
  // its own level, as it would alone; with the TIA and two POKEYs the WAV's
  // 8 bits hold a level every two volume steps above silence at 128.
  test::Bytes sound = test::readFile(wav);
  std::set<uint8_t> levels(sound.end() - SAMPLE_RATE, sound.end());
  EXPECT_EQ(levels, (std::set<uint8_t>{128, 128 + 2, 128 + 4, 128 + 2 + 4}));
}

TEST(CartridgeFormats, SuperGameReachesAll32BanksOfA512KImage) {
  Console& console = test::console();
  std::string line = test::playCartridge(CARTS + "/supergame512.a78", 10);
  EXPECT_EQ(console.cartridge.info.type, CART_BANKED);
  EXPECT_EQ(console.cartridge.info.header_version, 4);
  EXPECT_NE(line.find(" mapper=supergame pokeyat=none save=none "), std::string::npos) << line;
  EXPECT_EQ(result(), "0123456789ABCDEFGHIJKLMNOPQRSTUVV");
}

TEST(CartridgeFormats, RamBanksFollowBitFiveOfTheBankWrite) {
  Console& console = test::console();
  test::playCartridge(CARTS + "/rambanks.a78", 10);
  EXPECT_EQ(console.cartridge.info.type, CART_BANKED_RAM_BANKS);
  EXPECT_EQ(result(), "BBAA34");
}

TEST(CartridgeFormats, BankSetsShowMariasImageWhileTheProcessorRunsItsOwn) {
  Console& console = test::console();
  test::playCartridge(CARTS + "/bankset.a78", 30);
  EXPECT_EQ(console.cartridge.info.mapper_options, CART_OPTION_BANKSETS);
  EXPECT_EQ(result(), "CPU");
  // The title line is drawn from Maria's font, which the processor's image lacks.
  int lit = 0;
  for (int row = 17; row < 24; ++row)
    for (int x = 0; x < FRAME_BUFFER_COLUMNS; ++x) lit += console.maria.frameBuffer[row][x] == 0x0F;
  EXPECT_GT(lit, 100);
}

// A 32 KB cartridge with a POKEY at 0x0450 whose timer 1 interrupts every
// 256 x 28 chip clocks; the interrupt routine counts into RESULT and re-arms
// the timer. `interrupts` is what the program does with I first: CLI or SEI.
test::Bytes timerInterruptCartridge(uint8_t setOrClearI) {
  test::Bytes rom(0x8000, 0xEA);
  const test::Bytes program = {
      0xA9,        0x00, 0x8D, 0x00, 0x22,  // LDA #0, STA RESULT
      0x8D,        0x58, 0x04,              // STA AUDCTL: 64 kHz base
      0xA9,        0x03, 0x8D, 0x5F, 0x04,  // LDA #3, STA SKCTL
      0xA9,        0xFF, 0x8D, 0x50, 0x04,  // LDA #255, STA AUDF1
      0xA9,        0x01, 0x8D, 0x5E, 0x04,  // LDA #1, STA IRQEN: timer 1
      setOrClearI,                          // CLI or SEI
      0x4C,        0x18, 0xC0,              // JMP to itself
  };
  const test::Bytes handler = {
      0xEE, 0x00, 0x22,              // INC RESULT
      0xA9, 0x00, 0x8D, 0x5E, 0x04,  // LDA #0, STA IRQEN: the request is cleared
      0xA9, 0x01, 0x8D, 0x5E, 0x04,  // LDA #1, STA IRQEN
      0x40,                          // RTI
  };
  std::copy(program.begin(), program.end(), rom.begin() + 0x4000);  // at 0xC000
  std::copy(handler.begin(), handler.end(), rom.begin() + 0x4040);  // at 0xC040
  const uint8_t vectors[] = {0x4D, 0xC0, 0x00, 0xC0, 0x40, 0xC0};   // NMI at the RTI, reset, IRQ
  std::copy(vectors, vectors + 6, rom.end() - 6);
  test::Bytes image = test::makeA78(rom);
  image[0] = 4;
  image[64] = 0;  // linear
  image[67] = 2;  // POKEY at 0x0450
  image[69] = 1;  // it drives the IRQ line
  return image;
}

TEST(CartridgeFormats, PokeyTimerInterruptsReachTheProcessor) {
  Console& console = test::console();
  test::TempDir dir;
  const std::string file = dir.file("irq.a78");
  test::writeFile(file, timerInterruptCartridge(0x58));  // CLI
  test::playCartridge(file, 30);
  // 30 frames of 263 lines of 113.7 chip clocks, one interrupt every 7168.
  const int expected = 30 * 263 * 1137 / 71680;
  EXPECT_NEAR(console.memory.base()[0x2200], expected, 3);
  EXPECT_EQ(console.cartridge.info.interrupts, CART_IRQ_POKEY1);

  test::writeFile(file, timerInterruptCartridge(0x78));  // SEI: the line is ignored
  test::playCartridge(file, 30);
  EXPECT_EQ(console.memory.base()[0x2200], 0);
}

// Runs in a working folder of its own, where the High Score Cartridge's files live.
class HighScoreRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    char* cwd = getcwd(nullptr, 0);
    previous = cwd;
    std::free(cwd);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
  }
  void TearDown() override {
    test::console().high_score.release();
    ASSERT_EQ(chdir(previous.c_str()), 0);
  }
  // A stand-in for the user's ROM: only the bytes the games check for.
  void writeStandInRom() {
    test::Bytes rom(HighScore::ROM_SIZE, 0xEA);
    rom[0x900] = 0xC6;
    rom[0x904] = 0xFE;
    test::writeFile(dir.file(SaveDeviceFiles::HIGH_SCORE_ROM_FILE), rom);
  }
  bool exists(const char* name) { return access(dir.file(name).c_str(), F_OK) == 0; }

  test::TempDir dir;
  std::string previous;
};

TEST_F(HighScoreRuns, BatteryRamSurvivesARestart) {
  Console& console = test::console();
  writeStandInRom();
  std::string line = test::playCartridge(CARTS + "/hsc.a78", 90);
  EXPECT_NE(line.find(" save=hsc "), std::string::npos) << line;
  EXPECT_EQ(result(), "HSC1");
  ASSERT_TRUE(exists(SaveDeviceFiles::HIGH_SCORE_RAM_FILE));
  test::Bytes ram = test::readFile(dir.file(SaveDeviceFiles::HIGH_SCORE_RAM_FILE));
  ASSERT_EQ(ram.size(), HighScore::RAM_SIZE);
  EXPECT_EQ(ram[0x7F0], 1);

  console.high_score.eraseRam();  // as a new start of the program: only the file remembers
  test::playCartridge(CARTS + "/hsc.a78", 90);
  EXPECT_EQ(result(), "HSC2");
  EXPECT_EQ(test::readFile(dir.file(SaveDeviceFiles::HIGH_SCORE_RAM_FILE))[0x7F0], 2);
}

TEST_F(HighScoreRuns, WithoutTheRomTheGameRunsAsIfNoneWereFitted) {
  test::playCartridge(CARTS + "/hsc.a78", 90);
  EXPECT_EQ(result(), "NO HSC");
  EXPECT_FALSE(exists(SaveDeviceFiles::HIGH_SCORE_RAM_FILE));
  // A short ROM file is no ROM.
  test::writeFile(dir.file(SaveDeviceFiles::HIGH_SCORE_ROM_FILE), test::Bytes(100, 0xC6));
  test::playCartridge(CARTS + "/hsc.a78", 10);
  EXPECT_EQ(result(), "NO HSC");
}

}  // namespace
