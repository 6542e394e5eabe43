// The High Score Cartridge's ROM and battery RAM as the console holds them,
// and SaveDeviceFiles, which keeps the save devices' memories in files the
// way the program and the runner do.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FileIo.h"
#include "Korvaxeon.h"
#include "TestSupport.h"

namespace {

using test::console;

// A game that asks for the High Score Cartridge and loops in place.
void loadHighScoreGame() {
  const test::Bytes rom = test::makeRom(0x4000, 0xC000, {0x4C, 0x00, 0xC0});  // JMP $C000
  test::HeaderFields header;
  header.romSize = 0x4000;
  const test::Bytes image = test::makeA78(rom, header);
  ASSERT_TRUE(console().loadCartridge(image.data(), uint32_t(image.size())));
  console().cartridge.info.save_device |= CART_SAVE_HIGH_SCORE;
}

test::Bytes standInRom() { return test::Bytes(HighScore::ROM_SIZE, 0xEA); }

TEST(HighScore, RomFromBytesIsFittedOnlyWhole) {
  HighScore& hsc = console().high_score;
  const test::Bytes rom = standInRom();
  EXPECT_FALSE(hsc.setRom(rom.data(), rom.size() - 1));
  EXPECT_FALSE(hsc.hasRom());
  EXPECT_FALSE(hsc.map()) << "no ROM: the game runs as if none were fitted";
  ASSERT_TRUE(hsc.setRom(rom.data(), rom.size()));
  EXPECT_TRUE(hsc.map());
  console().memory.write(HighScore::ROM_ADDRESS + 5, 0x00);
  EXPECT_EQ(console().memory.read(HighScore::ROM_ADDRESS + 5), 0xEA) << "ROM: the write is lost";
  EXPECT_FALSE(hsc.setRom(nullptr, 0));
  EXPECT_FALSE(hsc.map()) << "taken out";
}

TEST(HighScore, BatteryRamIsMarkedWhenChangedAndOutlivesResetsAndCartridges) {
  HighScore& hsc = console().high_score;
  const test::Bytes rom = standInRom();
  hsc.setRom(rom.data(), rom.size());
  loadHighScoreGame();
  console().reset();
  ASSERT_TRUE(hsc.mapped());
  EXPECT_EQ(hsc.ram(), console().memory.base() + HighScore::RAM_ADDRESS)
      << "the bus's own bytes while mapped";
  EXPECT_FALSE(hsc.ramChanged());

  console().memory.write(HighScore::RAM_ADDRESS + 0x7F0, 0x42);
  EXPECT_TRUE(hsc.ramChanged());
  hsc.clearRamChanged();
  EXPECT_FALSE(hsc.ramChanged());

  console().reset();  // clears the console's memory, not the battery's
  EXPECT_EQ(console().memory.read(HighScore::RAM_ADDRESS + 0x7F0), 0x42);
  console().cartridge.release();
  EXPECT_FALSE(hsc.mapped());
  EXPECT_EQ(hsc.ram()[0x7F0], 0x42) << "kept while no cartridge maps it";
  EXPECT_FALSE(hsc.ramChanged());
  loadHighScoreGame();
  console().reset();
  EXPECT_EQ(console().memory.read(HighScore::RAM_ADDRESS + 0x7F0), 0x42) << "the next game sees it";
}

class SaveDeviceFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    names.save_key = dir.file(SaveDeviceFiles::SAVE_KEY_FILE);
    names.high_score_rom = dir.file(SaveDeviceFiles::HIGH_SCORE_ROM_FILE);
    names.high_score_ram = dir.file(SaveDeviceFiles::HIGH_SCORE_RAM_FILE);
    test::writeFile(names.high_score_rom, standInRom());
  }
  void TearDown() override { FileIo::injectWriteFailure("", FileIo::FailureStage::None); }
  // A start of the program: a fresh console's RAM, the files opened, the game reset.
  void startSession() {
    console().high_score.eraseRam();
    files.open(console(), names);
    loadHighScoreGame();
    console().reset();
    ASSERT_TRUE(console().high_score.mapped());
  }
  bool frames(uint32_t count) {
    bool written = true;
    for (uint32_t i = 0; i < count; ++i) {
      written = files.frame(console()) && written;
      console().runFrame(MachineInput{});
    }
    return written;
  }
  void score(uint8_t value) { console().memory.write(HighScore::RAM_ADDRESS + 0x7F0, value); }

  test::TempDir dir;
  SaveDeviceFiles::Names names;
  SaveDeviceFiles files;
};

TEST_F(SaveDeviceFilesTest, HighScoreRamGoesOutOnceASecondAndComesBackNextSession) {
  startSession();
  frames(1);
  EXPECT_EQ(console().high_score.ram()[0x7F0], 0) << "no file: a fresh cartridge's zeros";
  score(7);
  frames(SaveDeviceFiles::WRITE_INTERVAL_FRAMES - 2);
  EXPECT_FALSE(std::filesystem::exists(names.high_score_ram)) << "not yet: at most once a second";
  frames(1);
  ASSERT_TRUE(std::filesystem::exists(names.high_score_ram));
  EXPECT_EQ(test::readFile(names.high_score_ram)[0x7F0], 7);
  EXPECT_FALSE(console().high_score.ramChanged()) << "written: the mark is cleared";

  score(8);
  EXPECT_TRUE(files.flush(console())) << "the exit's write";
  startSession();
  frames(1);
  EXPECT_EQ(console().memory.read(HighScore::RAM_ADDRESS + 0x7F0), 8);
}

TEST_F(SaveDeviceFilesTest, FilesThatAreNotOursAreKeptAndTheSessionSavesInMemory) {
  struct Case {
    const char* what;
    test::Bytes content;
    bool folder = false;  // a folder in the file's place
  };
  const Case cases[] = {
      {"an empty file", test::Bytes()},
      {"a short file", test::Bytes(100, 0x11)},
      {"a byte short", test::Bytes(HighScore::RAM_SIZE - 1, 0x33)},
      {"a long file", test::Bytes(HighScore::RAM_SIZE + 1, 0x22)},
      {"twice the size", test::Bytes(2 * HighScore::RAM_SIZE, 0x44)},
      {"a folder", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(names.high_score_ram);
    if (c.folder)
      std::filesystem::create_directory(names.high_score_ram);
    else
      test::writeFile(names.high_score_ram, c.content);
    test::LogCapture log;
    startSession();
    frames(1);
    EXPECT_FALSE(log.errors().empty()) << "the player is told";
    EXPECT_EQ(console().high_score.ram()[0], 0) << "read as a fresh cartridge's RAM";
    score(9);
    EXPECT_TRUE(frames(SaveDeviceFiles::WRITE_INTERVAL_FRAMES)) << "nothing to write: the file is not ours";
    EXPECT_TRUE(files.flush(console()));
    EXPECT_EQ(console().memory.read(HighScore::RAM_ADDRESS + 0x7F0), 9) << "kept in memory";
    if (c.folder)
      EXPECT_TRUE(std::filesystem::is_directory(names.high_score_ram));
    else
      EXPECT_EQ(test::readFile(names.high_score_ram), c.content);
  }
}

TEST_F(SaveDeviceFilesTest, AFailedWriteIsReportedAndTriedAgain) {
  startSession();
  frames(1);
  score(3);
  FileIo::injectWriteFailure(SaveDeviceFiles::HIGH_SCORE_RAM_FILE, FileIo::FailureStage::Complete);
  EXPECT_FALSE(files.flush(console()));
  EXPECT_NE(files.failure().find(names.high_score_ram), std::string::npos) << files.failure();
  EXPECT_FALSE(std::filesystem::exists(names.high_score_ram));
  EXPECT_TRUE(console().high_score.ramChanged()) << "still to be written";
  EXPECT_FALSE(frames(SaveDeviceFiles::WRITE_INTERVAL_FRAMES)) << "the once-a-second write fails too";
  FileIo::injectWriteFailure("", FileIo::FailureStage::None);
  EXPECT_TRUE(frames(SaveDeviceFiles::WRITE_INTERVAL_FRAMES));
  EXPECT_EQ(test::readFile(names.high_score_ram)[0x7F0], 3);
}

TEST_F(SaveDeviceFilesTest, ARomPutInPlaceIsFittedByTheNextReset) {
  std::filesystem::remove(names.high_score_rom);
  files.open(console(), names);
  loadHighScoreGame();
  console().reset();
  EXPECT_FALSE(console().high_score.mapped());
  test::writeFile(names.high_score_rom, standInRom());
  files.beforeReset(console());
  console().reset();
  EXPECT_TRUE(console().high_score.mapped());
}

// Files this user may not read: the program says so and keeps them, and the
// session's saves stay in memory. Run as another user when the test runs as
// root (who reads every file whatever its mode), in a child process.
TEST_F(SaveDeviceFilesTest, FilesThisUserCannotReadAreKeptAndSaidSo) {
  const test::Bytes scores(HighScore::RAM_SIZE, 0x5A);
  const test::Bytes eeprom(SaveKey::SIZE, 0x6B);
  test::writeFile(names.high_score_ram, scores);
  test::writeFile(names.save_key, eeprom);
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  ASSERT_EQ(chmod(names.high_score_rom.c_str(), 0644), 0);
  ASSERT_EQ(chmod(names.high_score_ram.c_str(), 0), 0);
  ASSERT_EQ(chmod(names.save_key.c_str(), 0), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
    test::LogCapture log;
    startSession();
    console().save_key.attach();
    files.frame(console());
    int failures = 0;
    if (!log.hasError("Can't read the high score file " + names.high_score_ram +
                          "; it is kept, and the scores stay in memory.",
                      "HighScore"))
      failures |= 1;
    if (!log.hasError("can't read the SaveKey image; it is kept, and saves stay in memory", names.save_key))
      failures |= 2;
    score(9);
    console().save_key.memory()[5] = 1;
    if (!files.flush(console())) failures |= 4;  // nothing to write: the files are not this copy's
    if (console().memory.read(HighScore::RAM_ADDRESS + 0x7F0) != 9) failures |= 8;
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "bits: 1 the scores' message, 2 the SaveKey's, 4 a write tried, 8 lost";
  ASSERT_EQ(chmod(names.high_score_ram.c_str(), 0644), 0);
  ASSERT_EQ(chmod(names.save_key.c_str(), 0644), 0);
  EXPECT_EQ(test::readFile(names.high_score_ram), scores) << "the player's file is kept";
  EXPECT_EQ(test::readFile(names.save_key), eeprom);
}

// Two copies of the program on one high score file, each saving its own
// bytes in turn: every byte either saved is in the file at the end (the
// SaveKey's file is merged by the same write).
TEST_F(SaveDeviceFilesTest, TwoCopiesSharingTheFilesLoseNoSave) {
  constexpr int ROUNDS = 20;
  startSession();
  files.flush(console());
  pid_t copies[2];
  for (int copy = 0; copy < 2; ++copy) {
    copies[copy] = fork();
    ASSERT_GE(copies[copy], 0);
    if (copies[copy] != 0) continue;
    startSession();
    files.frame(console());
    bool written = true;
    for (int round = 0; round < ROUNDS; ++round) {
      // Copy 0 saves in the even bytes, copy 1 in the odd ones.
      const uint16_t at = uint16_t(2 * round + copy);
      console().memory.write(uint16_t(HighScore::RAM_ADDRESS + at), uint8_t(0x10 + at));
      written = files.flush(console()) && written;
      usleep(1000);
    }
    _exit(written ? 0 : 1);
  }
  for (pid_t copy : copies) {
    int status = 0;
    ASSERT_EQ(waitpid(copy, &status, 0), copy);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const test::Bytes scores = test::readFile(names.high_score_ram);
  ASSERT_EQ(scores.size(), HighScore::RAM_SIZE);
  for (int at = 0; at < 2 * ROUNDS; ++at) EXPECT_EQ(scores[size_t(at)], 0x10 + at) << "score byte " << at;
}

}  // namespace
