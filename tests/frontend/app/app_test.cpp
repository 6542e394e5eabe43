// Start-up, the front end's cartridge loads and the program's command line.
#include "App.h"

#include <gtest/gtest.h>

#include <minizip/zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "Audio.h"
#include "Cartridge.h"
#include "FrontEndHome.h"
#include "GameFiles.h"
#include "HighScore.h"
#include "Input.h"
#include "Log.h"
#include "MainMenu.h"
#include "Memory.h"
#include "Paths.h"
#include "Platform.h"
#include "Recording.h"
#include "Screen.h"
#include "Session.h"
#include "Settings.h"
#include "Slots.h"
#include "Ticks.h"
#include "Toolkit.h"

namespace {

using test::Bytes;

// A 48 KB plain cartridge whose byte at 0x4000 is marker.
Bytes cartridge(uint8_t marker) {
  Bytes rom = test::makeRom(0xC000, 0xC000, {0x4C, 0x00, 0xC0});
  rom[0] = marker;
  return test::makeA78(rom);
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::FakeClock::install();
    test::drainEvents();
  }
  void TearDown() override {
    ticks_set_source(nullptr);
    // Start-up opened the screen and the sound device: close them, so later
    // tests of this process start from nothing.
    screen_close();
    ui_set_screen(nullptr);
  }
  test::FrontEndHome home;
};

TEST_F(AppTest, StartUpGivesTheDocumentedDefaults) {
  app_init();
  EXPECT_EQ(session().settings.auto_fire_period, 10);  // joystick_reset's, over the start-up 6
  EXPECT_EQ(session().settings.cpu_clock_mhz, 200);
  EXPECT_EQ(session().clock_applied, 200);
  EXPECT_EQ(session().settings.speed_limit_fps, 60);
  EXPECT_EQ(session().settings.sound_on, 1);
  EXPECT_EQ(session().settings.keyboard_see_through, 1);
  EXPECT_EQ(user_folder(), ".");
  EXPECT_EQ(session().game_name, "default");
  EXPECT_EQ(session().keymap[KEYMAP_NORMAL][INPUT_B], 4);  // the default mapping: B is fire 1
  EXPECT_NE(ui_screen(), nullptr);
}

// A second start numbers its screenshots on from the first start's, and a
// first start in an empty folder from 0.
TEST_F(AppTest, StartUpContinuesTheScreenshotNumbering) {
  app_init();
  EXPECT_EQ(session().screenshot_number, 0);
  screen_close();
  ui_set_screen(nullptr);
  for (int k : {0, 1, 4}) test::writeFile("./scr/default_" + std::to_string(k) + ".png", {1});
  app_init();
  EXPECT_EQ(session().screenshot_number, 5);
}

TEST_F(AppTest, StartUpReadsTheDefaultGamesProfiles) {
  test::writeFile("./set/default.set", {'p', 's', 'p', '_', 'c', 'p', 'u', '_', 'c', 'l', 'o', 'c', 'k', '=',
                                        '3', '0', '0', '\n'});
  test::writeFile("./joy/default.joy", {'a', 't', 'a', 'r', 'i', '_', 'a', 'u', 't', 'o', '_', 'f', 'i',
                                        'r', 'e', '_', 'p', 'e', 'r', 'i', 'o', 'd', '=', '3', '\n'});
  uint32_t programmed = clock_program_count();
  app_init();
  EXPECT_EQ(session().clock_applied, 300);
  EXPECT_EQ(session().settings.auto_fire_period, 3);  // the joystick file is read after the settings
  // 200 at the start (unless already there), then 300 once.
  EXPECT_LE(clock_program_count() - programmed, 2u);
  EXPECT_EQ(clock_current_mhz(), 300);
}

TEST_F(AppTest, DatabaseDecidesTheMappingBeforeTheReset) {
  // A headerless 128 KB image whose banks carry their numbers, listed as type 1.
  Bytes rom(131072);
  for (size_t i = 0; i < rom.size(); ++i) rom[i] = uint8_t(i / 16384);
  rom[rom.size() - 3] = 0xC0;  // a reset vector inside the cartridge, or the image is no game
  test::writeFile("./banked.bin", rom);
  ASSERT_TRUE(session().console().cartridge.loadData(rom.data(), uint32_t(rom.size())));
  std::string digest = session().console().cartridge.info.digest;
  std::string record = "#" + digest + "\ntitle=Banked\ntype=1\npokey=false\nc1=1\nc2=1\nregion=0\nflags=0\n";
  test::writeFile("./korvaxeon.dat", Bytes(record.begin(), record.end()));

  ASSERT_TRUE(load_cartridge_file("./banked.bin"));
  EXPECT_EQ(session().console().cartridge.info.type, 1);
  EXPECT_EQ(session().console().cartridge.info.title, "Banked");
  EXPECT_EQ(session().console().memory.base()[0xC000], 7);  // the last bank, fixed at the top
  EXPECT_TRUE(session().console().active());
}

TEST_F(AppTest, GameFileFollowsTheCartridgeOnlyWhenItLoads) {
  test::writeFile("./roms/first.a78", cartridge(1));
  ASSERT_EQ(load_game_file("./roms/first.a78"), 1);
  EXPECT_EQ(session().game_name, "first");
  EXPECT_EQ(session().console().memory.base()[0x4000], 1);

  test::writeFile("./roms/broken.a78", Bytes(50, 0));
  EXPECT_EQ(load_game_file("./roms/broken.a78"), -1);
  EXPECT_EQ(load_game_file("./roms/missing.a78"), -1);
  EXPECT_EQ(session().game_name, "first");
  EXPECT_TRUE(session().console().cartridge.isLoaded());
  EXPECT_EQ(session().console().memory.base()[0x4000], 1);

  test::writeZip("./roms/zipped.zip", "readme.txt", Bytes(10, 'x'));  // no cartridge entry
  EXPECT_EQ(load_game_file("./roms/zipped.zip"), -1);
}

// A clock that runs on every look and raises SIGTERM at the 200th sleep.
struct SignalAfterAWhile {
  static inline uint64_t now = 0;
  static inline int sleeps = 0;
  static uint32_t nowMs() { return uint32_t((now += 1000) / 1000); }
  static void sleepMs(uint32_t ms) {
    now += uint64_t(ms) * 1000;
    if (++sleeps == 200) raise(SIGTERM);
  }
  static uint64_t nowUs() { return now += 1000; }
  static constexpr TickSource SOURCE = {nowMs, sleepMs, nowUs};
};

// A file that cannot be played is refused before the running game is
// touched, with its reason in words for the menu and standard error.
TEST_F(AppTest, RefusedGameFileKeepsTheRunningGameAndSaysWhy) {
  test::writeFile("./roms/first.a78", cartridge(1));
  ASSERT_EQ(load_game_file("./roms/first.a78"), 1);
  EXPECT_TRUE(load_game_failure().empty());

  Bytes noise(49152);
  uint32_t seed = 12345;
  for (uint8_t& byte : noise) byte = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
  noise[1] = 'X';  // never a header by chance
  Bytes low_start = test::makeRom(0x8000, 0xC000, {0x4C, 0x00, 0xC0});
  low_start[0x8000 - 3] = 0x10;  // the reset vector points at 0x10xx, below the cartridge
  Bytes refused_header = cartridge(3);
  refused_header[50] = 0x7F;  // the header claims more ROM than the file holds
  mkfifo("./roms/fifo.a78", 0644);
  std::filesystem::create_directory("./roms/folder.a78");

  struct Case {
    const char* file;
    std::optional<Bytes> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"./roms/noise.a78", noise, "It is not a cartridge image: it has no A78 header."},
      {"./roms/low.bin", low_start, "It is not a cartridge image: it would start outside the cartridge."},
      {"./roms/short.bin", Bytes{1, 2}, "It is not a cartridge image: it would start outside the cartridge."},
      {"./roms/missing.a78", std::nullopt, "There is no such file."},
      {"./roms/fifo.a78", std::nullopt, "It is not a regular file."},
      {"./roms/folder.a78", std::nullopt, "It is not a regular file."},
      {"./roms/empty.zip", Bytes{'P', 'K', 5, 6}, "The file holds no cartridge that can be read."},
  };
  for (const Case& c : cases) {
    if (c.bytes) test::writeFile(c.file, *c.bytes);
    EXPECT_EQ(load_game_file(c.file), -1) << c.file;
    EXPECT_EQ(load_game_failure(), c.reason) << c.file;
    EXPECT_EQ(session().game_name, "first") << c.file;
    EXPECT_EQ(session().console().memory.base()[0x4000], 1) << c.file << ": the running game is left alone";
  }
  test::writeFile("./roms/refused.a78", refused_header);
  EXPECT_EQ(load_game_file("./roms/refused.a78"), -1);
  EXPECT_EQ(load_game_failure().rfind("The cartridge header", 0), 0u) << load_game_failure();
  EXPECT_EQ(session().console().memory.base()[0x4000], 1);
}

// A cartridge whose program counts in RAM at 0x1800, to see that it runs.
Bytes counting_cartridge() {
  return test::makeA78(test::makeRom(0xC000, 0xC000, {0xEE, 0x00, 0x18, 0x4C, 0x00, 0xC0}));
}

bool game_ran() { return session().console().memory.base()[0x1800] != 0 && session().game_name == "count"; }
bool menu_says_no_cartridge() {
  return main_menu_notice().find("It is not a cartridge image") != std::string::npos;
}

// Starts the program on the game until a signal ends it, 200 sleeps on; the
// child's exit code is 0 when check() holds then, else 7.
void start_with_game(const char* game, bool (*check)()) {
  static bool (*checked)() = nullptr;
  checked = check;
  app_init();
  app_set_startup_game(game);
  std::atexit([] { std::_Exit(checked() ? 0 : 7); });
  ticks_set_source(&SignalAfterAWhile::SOURCE);
  main_loop();
}

// The game named on the command line is played at once, without the menu
// in between; one that cannot be loaded opens the menu, which says why, as
// standard error does.
TEST_F(AppTest, StartUpGameIsPlayedAtOnceOrTheMenuSaysWhyNot) {
  test::writeFile("./default.a78", cartridge(1));
  test::writeFile("./roms/count.a78", counting_cartridge());
  test::writeFile("./roms/noise.a78", Bytes(4096, 0x55));
  EXPECT_EXIT(start_with_game("./roms/count.a78", game_ran), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(start_with_game("./roms/noise.a78", menu_says_no_cartridge), ::testing::ExitedWithCode(0),
              "can't load ./roms/noise.a78: It is not a cartridge image");
}

TEST_F(AppTest, ZippedCartridgeLoadsByItsEntryName) {
  zipFile zip = zipOpen("./roms/pack.zip", APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  zip_fileinfo info{};
  Bytes readme(20, 'r'), game = cartridge(2);
  zipOpenNewFileInZip(zip, "readme.txt", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
  zipWriteInFileInZip(zip, readme.data(), unsigned(readme.size()));
  zipCloseFileInZip(zip);
  zipOpenNewFileInZip(zip, "Game.A78", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
  zipWriteInFileInZip(zip, game.data(), unsigned(game.size()));
  zipCloseFileInZip(zip);
  zipClose(zip, nullptr);

  ASSERT_EQ(load_game_file("./roms/pack.zip"), 1);
  EXPECT_EQ(session().game_name, "pack");
  EXPECT_EQ(session().console().memory.base()[0x4000], 2);
}

// The front end plays what the console's load takes (the load the default
// cartridge goes through), the same cartridge by its digest, and names why
// it refuses the others.
TEST_F(AppTest, GameFilesLoadAsTheConsoleLoadsThem) {
  const Bytes first = cartridge(1);
  const std::string firstDigest = test::md5Of(Bytes(first.begin() + 128, first.end()));
  test::writeFile("./roms/first.a78", first);
  test::TempDir folder;
  for (const test::GameFileCase& c : test::writeGameFiles(folder)) {
    SCOPED_TRACE(c.what);
    const bool loads = !c.rom.empty();
    ASSERT_EQ(load_game_file("./roms/first.a78"), 1);
    EXPECT_EQ(load_game_file(c.path.c_str()), loads ? 1 : -1);
    if (loads) {
      EXPECT_EQ(session().console().cartridge.info.digest, test::md5Of(c.rom));
      EXPECT_EQ(session().console().cartridge.info.file_name, c.path);
    } else {
      EXPECT_EQ(load_game_failure(), c.reason);
      EXPECT_EQ(session().console().memory.base()[0x4000], 1) << "the running game is left alone";
    }
    ASSERT_EQ(load_game_file("./roms/first.a78"), 1);
    EXPECT_EQ(load_cartridge_file(c.path.c_str()), loads);
    EXPECT_EQ(session().console().cartridge.info.digest, loads ? test::md5Of(c.rom) : firstDigest);
  }
}

TEST_F(AppTest, CommandLineHelpVersionAndBadUsage) {
  char program[] = "korvaxeon";
  char help[] = "--help", version[] = "--version", bogus[] = "--bogus", a[] = "a.a78", b[] = "b.a78";
  char* helpArgs[] = {program, help};
  char* versionArgs[] = {program, version};
  char* bogusArgs[] = {program, bogus};
  char* twoArgs[] = {program, a, b};
  char log[] = "--log";
  char* logVersionArgs[] = {program, log, version};
  testing::internal::CaptureStdout();
  EXPECT_EQ(app_main(2, helpArgs), 0);
  EXPECT_EQ(app_main(2, versionArgs), 0);
  EXPECT_EQ(app_main(3, logVersionArgs), 0);
  session().console().log.setSink(nullptr);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("usage: korvaxeon"), std::string::npos);
  EXPECT_NE(printed.find("korvaxeon 0."), std::string::npos);
  testing::internal::CaptureStdout();
  EXPECT_EQ(app_main(2, bogusArgs), 2);
  EXPECT_EQ(app_main(3, twoArgs), 2);
  testing::internal::GetCapturedStdout();
}

TEST_F(AppTest, QuitEndsTheProcessWithItsCode) {
  EXPECT_EXIT(app_quit(3), ::testing::ExitedWithCode(3), "");
  EXPECT_EXIT(app_quit(0), ::testing::ExitedWithCode(0), "");
}

// The save devices' last write is made as the program ends. When it fails
// (the high score file was replaced meanwhile by one of another size, which
// is another program's and never overwritten), standard error says so, the
// exit is not a success, and the other file is left as it is.
TEST_F(AppTest, QuitReportsAFailedLastWriteOfTheSaves) {
  test::HeaderFields header;
  header.romSize = 0x4000;
  Bytes game = test::makeA78(test::makeRom(0x4000, 0xC000, {0x4C, 0x00, 0xC0}), header);
  game[58] = CART_SAVE_HIGH_SCORE;  // the header's save device byte
  test::writeFile("./hiscore.rom", Bytes(HighScore::ROM_SIZE, 0xEA));
  struct Case {
    const char* what;
    std::optional<Bytes> replaced;  // what hiscore.nvr holds by the end
    int code;
    const char* said;
  };
  const Case cases[] = {
      {"written", std::nullopt, 0, ""},
      {"a file of another size in its place", Bytes(100, 1), 3, "korvaxeon: can't write the high score file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("./hiscore.nvr");
    audio_pause();  // no sound thread holds a lock at the fork
    EXPECT_EXIT(
        {
          paths_set(".", ".");
          if (!load_cartridge_data(game.data(), uint32_t(game.size()))) std::_Exit(20);
          Console& console = session().console();
          save_device_files().load(console);
          if (!console.high_score.mapped()) std::_Exit(21);
          console.memory.write(HighScore::RAM_ADDRESS + 0x7F0, 9);  // a score the game keeps
          if (c.replaced) test::writeFile("./hiscore.nvr", *c.replaced);
          std::atexit(exit_handler);
          app_quit(0);
        },
        ::testing::ExitedWithCode(c.code), c.said);
    const Bytes kept = test::readFile("./hiscore.nvr");
    if (c.replaced) {
      EXPECT_EQ(kept, *c.replaced) << "another program's file is kept";
    } else {
      ASSERT_EQ(kept.size(), HighScore::RAM_SIZE);
      EXPECT_EQ(kept[0x7F0], 9);
    }
  }
}

// Short waits are real, so that the sound device's thread plays on while the
// program waits for it; the second-long pauses (the sound's start, the
// screen's close) pass at once.
struct ShortWaitsReal {
  static void sleepMs(uint32_t ms) {
    if (ms < 1000) SDL_Delay(ms);
    test::FakeClock::sleepMs(ms);
  }
  static constexpr TickSource SOURCE = {test::FakeClock::nowMs, sleepMs, test::FakeClock::nowUs};
};

// Quitting in the middle of a note: what the device played (recorded by the
// library's disk driver) comes down from the note to silence in a ramp, not
// in one step from the wave's top.
TEST_F(AppTest, QuittingMidNoteRampsTheSoundDown) {
  const std::string recorded = std::filesystem::absolute("played.raw").string();
  EXPECT_EXIT(
      {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", recorded.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "2", 1);  // milliseconds a buffer
        ticks_set_source(&ShortWaitsReal::SOURCE);
        app_init();
        const std::vector<int16_t> note(4 * AUDIO_DEVICE_SAMPLES, 20000);  // then held as the ring runs dry
        audio_queue(note.data(), int32_t(note.size()));
        SDL_Delay(50);
        app_quit(0);
      },
      ::testing::ExitedWithCode(0), "");
  const Bytes bytes = test::readFile(recorded);
  std::vector<int16_t> played(bytes.size() / 2);
  std::memcpy(played.data(), bytes.data(), played.size() * 2);
  ASSERT_FALSE(played.empty());
  const int16_t top = *std::max_element(played.begin(), played.end());
  ASSERT_GT(top, 5000) << "the note was played";
  const size_t last_top = size_t(std::find(played.rbegin(), played.rend(), top).base() - played.begin()) - 1;
  const int ramp_step = top / AUDIO_FADE_SAMPLES + 2;
  for (size_t i = last_top + 1; i < played.size(); ++i)
    ASSERT_LE(std::abs(played[i] - played[i - 1]), ramp_step) << i << " of " << played.size();
  EXPECT_EQ(played.back(), 0);
}

// The window's close button and these signals reach the program as the
// library's quit event: from the start-up menu and from play alike, the
// program ends through its exit path (the clock is put back by the exit
// handler).
TEST_F(AppTest, TermAndInterruptSignalsEndTheProgramCleanly) {
  test::writeFile("./default.a78", cartridge(1));
  for (int signal : {SIGTERM, SIGINT}) {
    EXPECT_EXIT(
        {
          app_init();
          raise(signal);
          main_loop();
        },
        ::testing::ExitedWithCode(0), "")
        << signal;
  }
  // During play: the menu is left with Y, then the signal comes.
  EXPECT_EXIT(
      {
        app_init();
        test::tapKeys({SDLK_F1, SDLK_LSHIFT});
        ticks_set_source(&SignalAfterAWhile::SOURCE);
        main_loop();
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(AppTest, MissingDefaultCartridgeEndsWithCodeOne) {
  EXPECT_EXIT(app_run(), ::testing::ExitedWithCode(1), "");
}

TEST_F(AppTest, ScreenThatCannotOpenEndsWithCodeOneAndAMessage) {
  EXPECT_EXIT(
      {
        SDL_Quit();  // an earlier test of this process may have opened it
        setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        app_init();
      },
      ::testing::ExitedWithCode(1), "can't open the screen");
}

// --log names the game file each load plays (the command line's and the
// menu's go through load_game_file) and each state and recording written, as
// information; a game that does not load is not named as playing.
TEST_F(AppTest, TheLogNamesTheGamePlayedAndTheFilesWritten) {
  test::writeFile("./roms/first.a78", cartridge(1));
  test::LogCapture log(session().console().log);
  ASSERT_EQ(load_game_file("./roms/first.a78"), 1);
  EXPECT_EQ(load_game_file("./roms/missing.a78"), -1);
  ASSERT_TRUE(save_slot(0));
  ASSERT_TRUE(recording_start());
  ASSERT_TRUE(recording_stop());
  const std::string recording = recording_file();
  std::vector<std::string> infos;
  for (const test::LogReport& report : log.reports())
    if (report.level == Log::Level::Info) infos.push_back(report.message);
  auto said = [&](const std::string& start) {
    return std::count_if(infos.begin(), infos.end(),
                         [&](const std::string& message) { return message.rfind(start, 0) == 0; });
  };
  EXPECT_EQ(said("Playing game file ./roms/first.a78."), 1);
  EXPECT_EQ(said("Playing game file"), 1) << "the missing file is not played";
  EXPECT_EQ(said("Saving game state to file "), 1);
  EXPECT_EQ(said("Wrote the input recording " + recording + "."), 1);
}

}  // namespace
