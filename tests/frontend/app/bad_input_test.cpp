// Bad files for the front end's readers, one row per case and reader: what
// the reader answers, what it leaves in force, and that the running game and
// the files of the home folder are as they were.
//
// Rows that the modules' own tests already hold are not repeated here:
// - settings file: lines of 511, 512 and 600 characters, the tail of a long
//   line, NUL bytes, CR and CR-only line ends, numbers too large for 32 bits,
//   letters after a number, an empty file (profiles_test.cpp, LINE_CASES of
//   SettingsLineSyntax); negative and out-of-range values
//   (OutOfRangeValuesThatWouldDoHarmAreHeldToTheMenusRange);
// - keyboard file: codes -4 and 99, unknown names (KeyboardFileStartsFromTheBuiltInMapping);
// - cheat file: bad fields, a missing comma, a CRLF line, wide numbers, a
//   30-character comment, an eleventh line (CheatFileLines);
// - read_png: text, an empty file, the signature alone, a truncated picture,
//   a header claiming 10000 x 10000 pixels (slots_test.cpp,
//   ReadPngRefusesDamagedOrHugePicturesAndLeavesTheImage); a 160 x 100 slot
//   picture (UsedSlotWithoutAUsablePictureShowsNone);
// - game files: a 50-byte cartridge, a missing file, a zip without a
//   cartridge entry (app_test.cpp, GameFileFollowsTheCartridgeOnlyWhenItLoads).
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "App.h"
#include "Cartridge.h"
#include "Cheats.h"
#include "FrontEndHome.h"
#include "Input.h"
#include "Memory.h"
#include "Profiles.h"
#include "Session.h"
#include "Settings.h"
#include "Slots.h"

namespace {

using test::Bytes;

constexpr uint32_t MIB = 1024 * 1024;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes randomBytes(size_t size, uint32_t seed) {
  Bytes bytes(size);
  for (uint8_t& byte : bytes) byte = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
  return bytes;
}

// An archive of several entries, in order; an empty entry stores nothing.
Bytes zipOf(const std::vector<std::pair<std::string, Bytes>>& entries) {
  const char* path = "build.zip";
  zipFile zip = zipOpen(path, APPEND_STATUS_CREATE);
  EXPECT_NE(zip, nullptr);
  for (const auto& [name, bytes] : entries) {
    zip_fileinfo info{};
    zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                        bytes.empty() ? 0 : Z_DEFLATED, Z_BEST_SPEED);
    if (!bytes.empty()) zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size()));
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
  Bytes archive = test::readFile(path);
  std::remove(path);
  return archive;
}

// A 48 KB plain cartridge whose byte at 0x4000 is marker.
Bytes cartridge(uint8_t marker) {
  Bytes rom = test::makeRom(0xC000, 0xC000, {0x4C, 0x00, 0xC0});
  rom[0] = marker;
  return test::makeA78(rom);
}

// Every file below the home folder with its bytes.
std::vector<std::pair<std::string, Bytes>> homeFiles() {
  std::vector<std::pair<std::string, Bytes>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator("."))
    if (entry.is_regular_file())
      files.emplace_back(entry.path().string(), test::readFile(entry.path().string()));
  std::sort(files.begin(), files.end());
  return files;
}

enum class Reader { Settings, Keyboard, Joystick, Cheats, GameFile };

const char* readerName(Reader reader) {
  switch (reader) {
    case Reader::Settings: return "load_settings_file";
    case Reader::Keyboard: return "load_keyboard_file";
    case Reader::Joystick: return "load_joystick_file";
    case Reader::Cheats: return "load_cheat_file";
    case Reader::GameFile: return "load_game_file";
  }
  return "";
}

struct BadInput {
  const char* what;
  Reader reader;
  Bytes content;
  int answer;  // the reader's result (load_settings_file and load_cheat_file answer nothing: 0)
  std::function<void()> then;  // what is in force afterwards
  const char* name = nullptr;  // the game file's name under roms/; default "game.a78"
};

// The keymap with some entries changed from the defaults.
void expectKeymap(std::initializer_list<std::pair<int, int32_t>> normalChanges) {
  Keymap expected;
  std::memcpy(expected, keymap_default, sizeof expected);
  for (auto [input, code] : normalChanges) expected[KEYMAP_NORMAL][input] = code;
  EXPECT_EQ(std::memcmp(session().keymap, expected, sizeof expected), 0);
  EXPECT_FALSE(session().input.shift_l || session().input.shift_r);
}

void expectKnownCodes() {
  for (const auto& layer : session().keymap)
    for (int32_t code : layer) EXPECT_TRUE(code >= KEY_SHIFT_R && code < CONSOLE_KEY_COUNT) << code;
}

struct CheatRow {
  uint8_t state;
  uint16_t address;
  uint8_t value;
  std::string comment;
};

void expectCheats(const std::vector<CheatRow>& rows) {
  for (int k = 0; k < CHEAT_COUNT; ++k) {
    SCOPED_TRACE(k);
    const CheatEntry& cheat = cheat_table()[k];
    if (size_t(k) >= rows.size()) {
      EXPECT_EQ(cheat.state, CHEAT_EMPTY);
      continue;
    }
    EXPECT_EQ(cheat.state, rows[k].state);
    EXPECT_EQ(cheat.address, rows[k].address);
    EXPECT_EQ(cheat.value, rows[k].value);
    EXPECT_EQ(cheat.comment, rows[k].comment);
  }
}

class BadInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::FakeClock::install();
    settings_set_startup_values();
    session().clock_applied = session().settings.cpu_clock_mhz;
    keymap_reset_defaults();
    cheats_clear();
    // The running game, with a keyboard profile of its own in force.
    test::writeFile("./roms/running.a78", cartridge(0x11));
    test::writeFile("./kbd/running.kbd", text("UP=12\n"));
    ASSERT_EQ(load_game_file("./roms/running.a78"), 1);
    ASSERT_EQ(session().game_name, "running");
    ASSERT_EQ(session().keymap[KEYMAP_NORMAL][INPUT_UP], 12);
    runningDigest = session().console().cartridge.info.digest;
  }
  void TearDown() override {
    session().game_name = "default";
    keymap_reset_defaults();
    cheats_clear();
    ticks_set_source(nullptr);
  }

  int read(const BadInput& row) {
    switch (row.reader) {
      case Reader::Settings:
        test::writeFile("./set/bad.set", row.content);
        load_settings_file("./set/bad.set");
        return 0;
      case Reader::Keyboard:
        test::writeFile("./kbd/bad.kbd", row.content);
        return load_keyboard_file("./kbd/bad.kbd") ? 0 : 1;
      case Reader::Joystick:
        test::writeFile("./joy/bad.joy", row.content);
        return load_joystick_file("./joy/bad.joy") ? 0 : 1;
      case Reader::Cheats:
        test::writeFile("./cht/bad.cht", row.content);
        load_cheat_file("./cht/bad.cht");
        return 0;
      case Reader::GameFile: {
        const std::string path = std::string("./roms/") + (row.name ? row.name : "game.a78");
        test::writeFile(path, row.content);
        const auto before = homeFiles();
        const int answer = load_game_file(path.c_str());
        if (answer != 1) {
          // Nothing of the running game is lost: its cartridge, its name and
          // its profile stay, and no file is written or removed.
          EXPECT_EQ(session().console().cartridge.info.digest, runningDigest);
          EXPECT_EQ(session().console().memory.base()[0x4000], 0x11);
          EXPECT_EQ(session().game_name, "running");
          EXPECT_EQ(session().keymap[KEYMAP_NORMAL][INPUT_UP], 12);
          EXPECT_TRUE(homeFiles() == before) << "the home folder's files are as they were";
        }
        std::remove(path.c_str());
        return answer;
      }
    }
    return -2;
  }

  void run(const std::vector<BadInput>& rows) {
    for (const BadInput& row : rows) {
      SCOPED_TRACE(std::string(readerName(row.reader)) + ": " + row.what);
      settings_set_startup_values();
      session().clock_applied = session().settings.cpu_clock_mhz;
      if (row.reader == Reader::GameFile) {
        ASSERT_EQ(load_game_file("./roms/running.a78"), 1);
      } else {
        keymap_reset_defaults();
      }
      for (CheatEntry& cheat : cheat_table()) cheat = CheatEntry{1, 0x1000, 1, "before"};
      EXPECT_EQ(read(row), row.answer);
      if (row.then) row.then();
    }
  }

  test::FrontEndHome home;
  std::string runningDigest;
};

TEST_F(BadInputTest, SettingsFiles) {
  run({
      {"one byte", Reader::Settings, text("p"), 0, [] { EXPECT_EQ(session().settings.cpu_clock_mhz, 200); }},
      {"random bytes: the values that would do harm stay in range", Reader::Settings, randomBytes(4096, 1), 0,
       [] {
         EXPECT_GE(session().settings.auto_fire_period, 0);
         EXPECT_LE(session().settings.auto_fire_period, 19);
         EXPECT_GE(session().settings.speed_limit_fps, 0);
         EXPECT_LE(session().settings.speed_limit_fps, 60);
         EXPECT_EQ(session().clock_applied, session().settings.cpu_clock_mhz);
       }},
  });
}

TEST_F(BadInputTest, KeyboardFiles) {
  std::string longLine = "A=12" + std::string(596, ' ') + "\nB=13\n";  // 600 characters, then a line
  std::string hiddenTail = std::string(511, '#') + "UP=9\n";  // the tail of a long comment is no mapping
  run({
      {"empty file: the built-in mapping", Reader::Keyboard, Bytes(), 0, [] { expectKeymap({}); }},
      {"one byte", Reader::Keyboard, text("U"), 0, [] { expectKeymap({}); }},
      {"a 600-character line and the line after it", Reader::Keyboard, text(longLine), 0,
       [] {
         expectKeymap({{INPUT_A, 12}, {INPUT_B, 13}});
       }},
      {"the tail of a 600-character line", Reader::Keyboard, text(hiddenTail), 0, [] { expectKeymap({}); }},
      {"a NUL ends the line", Reader::Keyboard, Bytes{'U', 'P', '=', '1', 0, '2', '\n', 'B', '=', '7', '\n'},
       0,
       [] {
         expectKeymap({{INPUT_UP, 1}, {INPUT_B, 7}});
       }},
      {"CR-only line ends: one line, cut at its first CR", Reader::Keyboard, text("UP=12\rB=13\r"), 0,
       [] {
         expectKeymap({{INPUT_UP, 12}});
       }},
      {"negative and huge numbers are no key", Reader::Keyboard,
       text("UP=-99999999999\nB=99999999999\nX=-1\n"), 0,
       [] {
         expectKeymap({{INPUT_UP, KEY_NONE}, {INPUT_B, KEY_NONE}, {INPUT_X, KEY_NONE}});
       }},
      {"random bytes: every entry a known code", Reader::Keyboard, randomBytes(4096, 2), 0, expectKnownCodes},
  });
}

TEST_F(BadInputTest, JoystickFiles) {
  run({
      {"empty file: the values in force stay", Reader::Joystick, Bytes(), 0,
       [] {
         EXPECT_EQ(session().settings.auto_fire_period, 6);
         EXPECT_EQ(session().settings.swap_analog, 0);
       }},
      {"a 600-character line and the line after it", Reader::Joystick,
       text("atari_auto_fire_period=4" + std::string(576, ' ') + "\npsp_reverse_analog=1\n"), 0,
       [] {
         EXPECT_EQ(session().settings.auto_fire_period, 4);
         EXPECT_EQ(session().settings.swap_analog, 1);
       }},
      {"a NUL ends the line", Reader::Joystick,
       text(std::string("atari_auto_fire_period=1\0"
                        "5\n",
                        27)),
       0, [] { EXPECT_EQ(session().settings.auto_fire_period, 1); }},
      {"CR-only line ends: one line, cut at its first CR", Reader::Joystick,
       text("psp_reverse_analog=1\ratari_auto_fire_period=3\r"), 0,
       [] {
         EXPECT_EQ(session().settings.swap_analog, 1);
         EXPECT_EQ(session().settings.auto_fire_period, 6);
       }},
      {"negative and huge numbers: the period is held to 0 to 19, switches stored as read", Reader::Joystick,
       text("atari_auto_fire_period=-99999999999\natari_auto_fire_button=99999999999\npsp_reverse_analog=-"
            "1\n"),
       0,
       [] {
         EXPECT_EQ(session().settings.auto_fire_period, 0);
         EXPECT_EQ(session().settings.auto_fire_button, INT32_MAX);
         EXPECT_EQ(session().settings.swap_analog, -1);
       }},
  });
}

TEST_F(BadInputTest, CheatFiles) {
  run({
      {"empty file: no cheats, the previous game's gone", Reader::Cheats, Bytes(), 0,
       [] { expectCheats({}); }},
      {"one byte", Reader::Cheats, text("1"), 0, [] { expectCheats({}); }},
      {"a 600-character comment is cut to 24, the next line is read", Reader::Cheats,
       text("1,30,3," + std::string(593, 'c') + "\n1,40,4,next\n"), 0,
       [] {
         expectCheats({{1, 0x30, 3, std::string(24, 'c')}, {1, 0x40, 4, "next"}});
       }},
      {"the tail of a 600-character line is no cheat", Reader::Cheats,
       text("#" + std::string(510, ' ') + "1,50,5,tail\n"), 0, [] { expectCheats({}); }},
      {"a NUL ends the line", Reader::Cheats, text(std::string("1,10,1,fir\0st\n1,20,2,second\n", 28)), 0,
       [] {
         expectCheats({{1, 0x10, 1, "fir"}, {1, 0x20, 2, "second"}});
       }},
      {"CR-only line ends: one line, cut at its first CR", Reader::Cheats,
       text("1,10,1,first\r1,20,2,second\r"), 0,
       [] {
         expectCheats({{1, 0x10, 1, "first"}});
       }},
      {"negative and huge numbers keep their low bits", Reader::Cheats,
       text("-1,-1,-1,negative\n99999999999,fffffffffff,123456789,huge\n"), 0,
       [] {
         expectCheats(
             {{0xFF, 0xFFFF, 0xFF, "negative"}, {uint8_t(99999999999 & 0xFF), 0xFFFF, 0x89, "huge"}});
       }},
      {"random bytes: the table fills from the start, comments terminated", Reader::Cheats,
       randomBytes(4096, 3), 0,
       [] {
         bool emptySeen = false;
         for (const CheatEntry& cheat : cheat_table()) {
           EXPECT_EQ(cheat.comment[CHEAT_COMMENT_LENGTH], '\0');
           if (cheat.state == CHEAT_EMPTY) emptySeen = true;
           EXPECT_FALSE(emptySeen && cheat.state != CHEAT_EMPTY);
         }
       }},
  });
}

TEST_F(BadInputTest, GameFiles) {
  const Bytes game = cartridge(0x22);
  // The largest headerless image, starting the processor at 0xC022.
  Bytes largest(8 * MIB, 0x22);
  largest[largest.size() - 3] = 0xC0;
  Bytes cut = zipOf({{"game.a78", game}});
  cut.resize(cut.size() / 2);
  Bytes huge = zipOf({{"game.a78", game}});
  for (size_t i = 0; i + 28 <= huge.size(); ++i)
    if (huge[i] == 'P' && huge[i + 1] == 'K' && huge[i + 2] == 1 && huge[i + 3] == 2) {
      for (int k = 0; k < 4; ++k) huge[i + 24 + k] = 0xFF;  // the entry's uncompressed size
      break;
    }
  // The entry's CRC, in its local header and its directory record alike.
  Bytes badCrc = zipOf({{"game.a78", game}});
  Bytes bzip2 = zipOf({{"game.a78", game}});
  for (size_t i = 0; i + 28 <= badCrc.size(); ++i)
    if (badCrc[i] == 'P' && badCrc[i + 1] == 'K' && (badCrc[i + 2] == 1 || badCrc[i + 2] == 3)) {
      size_t field = badCrc[i + 2] == 1 ? i + 16 : i + 14;
      badCrc[field] ^= 0x5A;
      bzip2[field - 6] = 12;  // the compression method: bzip2, which minizip would copy out as stored
    }
  auto loaded = [](const char* name, uint32_t size) {
    return [name, size] {
      EXPECT_EQ(session().game_name, name);
      EXPECT_EQ(session().console().cartridge.size(), size);
      EXPECT_EQ(session().console().cartridge.image()[0], 0x22);
    };
  };
  run({
      {"empty file", Reader::GameFile, Bytes(), -1, nullptr},
      {"one byte", Reader::GameFile, Bytes(1, 0xEA), -1, nullptr},
      {"128 bytes: a header alone", Reader::GameFile, test::makeHeader({}), -1, nullptr},
      {"random bytes named .zip", Reader::GameFile, randomBytes(4096, 4), -1, nullptr, "random.zip"},
      {"a truncated zip", Reader::GameFile, cut, -1, nullptr, "cut.zip"},
      {"a zip whose entry claims a huge size", Reader::GameFile, huge, -1, nullptr, "huge.zip"},
      {"a zip with a folder entry first: the cartridge entry is found after it", Reader::GameFile,
       zipOf({{"roms/", {}}, {"roms/game.a78", game}}), 1, loaded("folder", 0xC000), "folder.zip"},
      {"a zip with a folder named like an extension first: folders are passed over", Reader::GameFile,
       zipOf({{"bin/", {}}, {"bin/game.a78", game}}), 1, loaded("binfolder", 0xC000), "binfolder.zip"},
      {"a zip entry of 8 MiB: the largest the front end reads", Reader::GameFile,
       zipOf({{"big.bin", largest}}), 1, loaded("big8", 8 * MIB), "big8.zip"},
      {"a zip entry of 8 MiB and one byte", Reader::GameFile, zipOf({{"big.bin", Bytes(8 * MIB + 1, 0x22)}}),
       -1, nullptr, "big9.zip"},
      {"a zip entry failing its CRC check", Reader::GameFile, badCrc, -1, nullptr, "crc.zip"},
      {"a zip entry compressed with bzip2", Reader::GameFile, bzip2, -1, nullptr, "bzip2.zip"},
      {"the same damaged zip named .a78", Reader::GameFile, badCrc, -1, nullptr, "crc.a78"},
  });
}

// Every cartridge is first asked whether it is a zip archive: a plain one
// answers quietly, so that --log reports only a real archive's damage.
TEST_F(BadInputTest, OnlyARealZipsDamageIsReported) {
  test::writeFile("./roms/plain.a78", cartridge(0x22));
  Bytes cut = zipOf({{"game.a78", cartridge(0x22)}});
  cut.resize(cut.size() / 2);
  test::writeFile("./roms/cut.a78", cut);
  test::LogCapture log(session().console().log);
  EXPECT_EQ(load_game_file("./roms/plain.a78"), 1);
  EXPECT_TRUE(log.errors().empty()) << log.errors().front();
  EXPECT_EQ(load_game_file("./roms/cut.a78"), -1);
  EXPECT_TRUE(log.hasError("Filename ./roms/cut.a78 is not a valid zip file.", "Archive"));
}

// A FIFO would block the open until a writer came: picking one fails at once.
TEST_F(BadInputTest, GameFilesThatAreNoRegularFilesFailAtOnce) {
  for (const char* name : {"./roms/fifo.a78", "./roms/fifo.zip"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(mkfifo(name, 0644), 0);
    EXPECT_EQ(load_game_file(name), -1);
    EXPECT_EQ(session().console().cartridge.info.digest, runningDigest);
    EXPECT_EQ(session().game_name, "running");
    std::remove(name);
  }
}

}  // namespace
