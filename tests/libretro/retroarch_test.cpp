// The core in RetroArch itself: RetroArch started under a virtual X server
// (Xvfb) with a D-Bus session, a configuration of its own in a scratch
// folder (its HOME too, so nothing of the machine's RetroArch is read or
// written), the null audio driver, loading the built core and a test
// cartridge, and its own screenshot of the last of --max-frames frames
// compared with the runner's picture of the same frame. Skipped, with the
// reason, when RetroArch, Xvfb or dbus-run-session is not installed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FileIo.h"
#include "LibretroHost.h"

namespace {

const std::string CARTS = KORVAXEON_CARTS_DIR;

bool installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " > /dev/null 2>&1").c_str()) == 0;
}

class RetroArch : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    // RetroArch's own binary carries no AddressSanitizer runtime, so it cannot
    // load a core built with it; the plain build runs these cases.
    GTEST_SKIP() << "the core is built with AddressSanitizer, which RetroArch cannot load";
#endif
    for (const char* program : {"retroarch", "Xvfb", "xvfb-run", "dbus-run-session"})
      if (!installed(program)) GTEST_SKIP() << program << " is not installed (./setup.sh installs it)";
    char pattern[] = "/tmp/korvaxeon-retroarch-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    for (const char* sub : {"/system", "/saves", "/states", "/home"})
      ASSERT_EQ(std::system(("mkdir -p '" + folder + sub + "'").c_str()), 0);
    const std::string core = KORVAXEON_LIBRETRO_CORE;
    const std::string coreFolder = core.substr(0, core.find_last_of('/'));
    // The gl driver draws through Mesa's software renderer on Xvfb; the
    // picture a --max-frames-ss screenshot keeps is the core's own frame.
    const std::string config =
        "video_driver = \"gl\"\n"
        "video_vsync = \"false\"\n"
        "video_threaded = \"false\"\n"
        "video_fullscreen = \"false\"\n"
        "video_gpu_screenshot = \"false\"\n"
        "video_font_enable = \"false\"\n"
        "audio_driver = \"null\"\n"
        "audio_enable = \"false\"\n"
        "input_driver = \"x\"\n"
        "joypad_driver = \"null\"\n"
        "menu_driver = \"rgui\"\n"
        "pause_nonactive = \"false\"\n"
        "fastforward_ratio = \"0\"\n"
        "config_save_on_exit = \"false\"\n"
        "history_list_enable = \"false\"\n"
        "core_info_cache_enable = \"false\"\n"
        "network_cmd_enable = \"false\"\n"
        "libretro_directory = \"" +
        coreFolder +
        "\"\n"
        "libretro_info_path = \"" +
        coreFolder +
        "\"\n"
        "system_directory = \"" +
        folder +
        "/system\"\n"
        "savefile_directory = \"" +
        folder +
        "/saves\"\n"
        "savestate_directory = \"" +
        folder +
        "/states\"\n"
        "screenshot_directory = \"" +
        folder +
        "\"\n"
        "global_core_options = \"true\"\n"
        "core_options_path = \"" +
        folder + "/korvaxeon.opt\"\n";
    ASSERT_TRUE(FileIo::replaceFile(folder + "/retroarch.cfg", config.data(), config.size()));
    options("");
  }
  void TearDown() override {
    if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
  }

  void options(const std::string& text) {
    ASSERT_TRUE(FileIo::replaceFile(folder + "/korvaxeon.opt", text.data(), text.size()));
  }

  // Runs RetroArch for frames frames with extra configuration lines; its
  // screenshot of the last one.
  test::Picture play(const std::string& cart, uint32_t frames, const std::string& extra = "") {
    const std::string appended = folder + "/extra.cfg";
    EXPECT_TRUE(FileIo::replaceFile(appended, extra.data(), extra.size()));
    const std::string shot = folder + "/shot.png";
    std::remove(shot.c_str());
    const std::string command =
        "cd '" + folder + "' && HOME='" + folder + "/home' XDG_CONFIG_HOME='" + folder +
        "/home' XDG_RUNTIME_DIR='" + folder +
        "' timeout 120 dbus-run-session -- xvfb-run -a -s '-screen 0 1024x768x24' "
        "retroarch --config '" +
        folder + "/retroarch.cfg' --appendconfig '" + appended + "' -L '" KORVAXEON_LIBRETRO_CORE "' '" +
        cart + "' --max-frames=" + std::to_string(frames) + " --max-frames-ss --max-frames-ss-path='" + shot +
        "' --verbose > '" + folder + "/retroarch.log' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    log.clear();
    std::vector<uint8_t> bytes;
    if (FileIo::readWholeFile(folder + "/retroarch.log", 16u << 20, bytes) == FileIo::ReadResult::Ok)
      log.assign(bytes.begin(), bytes.end());
    test::Picture picture;
    EXPECT_TRUE(test::readPng(shot, picture)) << "no screenshot; RetroArch said:\n" << log;
    return picture;
  }

  test::Picture runner(const std::string& cart, uint32_t frames, const std::string& options = "") {
    return test::runnerPicture(folder, cart, frames, options);
  }

  std::string folder;
  std::string log;
};

// The busy cartridge's picture changes every frame, so a frame early or
// late shows.
const std::string BUSY = CARTS + "/busy.a78";

TEST_F(RetroArch, ScreenshotIsTheRunnersPictureOfTheSameFrame) {
  test::expectSamePicture(play(BUSY, 100), runner(BUSY, 100));
  EXPECT_NE(log.find("Korvaxeon"), std::string::npos);
}

TEST_F(RetroArch, RewindAndRunAheadWithItsSecondInstanceKeepThePicturesExact) {
  // Rewind takes a state every frame: the frames shown are untouched.
  test::expectSamePicture(play(BUSY, 100, "rewind_enable = \"true\"\nrewind_granularity = \"1\"\n"),
                          runner(BUSY, 100));
  EXPECT_NE(log.find("rewind"), std::string::npos) << log;
  // Run-ahead shows the frame two ahead, run in the second instance from
  // the first one's state and thrown away.
  test::expectSamePicture(play(BUSY, 100,
                               "run_ahead_enabled = \"true\"\nrun_ahead_frames = \"2\"\n"
                               "run_ahead_secondary_instance = \"true\"\n"),
                          runner(BUSY, 102));
  EXPECT_EQ(log.find("Run-Ahead unavailable"), std::string::npos) << log;
}

TEST_F(RetroArch, AStateSavedAtExitPlaysOnWhereItStopped) {
  play(BUSY, 100, "savestate_auto_save = \"true\"\n");
  ASSERT_TRUE(FileIo::isRegularFile(folder + "/states/busy.state.auto")) << log;
  // RetroArch runs its first frame before it loads the automatic state, so
  // the state's 100 frames and 49 more are shown after 50.
  test::expectSamePicture(play(BUSY, 50, "savestate_auto_load = \"true\"\n"), runner(BUSY, 149));
  EXPECT_NE(log.find("Auto-loading save state"), std::string::npos) << log;
}

TEST_F(RetroArch, CoreOptionsFromItsOptionsFileReachTheConsole) {
  options("korvaxeon_region = \"pal\"\n");
  const test::Picture pal = play(BUSY, 60);
  EXPECT_EQ(pal.height, 274u);
  test::expectSamePicture(pal, runner(BUSY, 60, "--region pal"));
}

TEST_F(RetroArch, TheSaveKeysMemoryIsKeptInItsSaveFile) {
  const std::string cart = CARTS + "/savekey.a78";
  const std::string srm = folder + "/saves/savekey.srm";
  auto record = [&]() {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(FileIo::readWholeFile(srm, 1u << 20, bytes), FileIo::ReadResult::Ok) << log;
    return bytes.size() > 0x3004 ? std::vector<uint8_t>(bytes.begin() + 0x3000, bytes.begin() + 0x3004)
                                 : std::vector<uint8_t>();
  };
  play(cart, 60);
  EXPECT_EQ(record(), (std::vector<uint8_t>{0, 'K', 'X', 0xFF}));
  play(cart, 60);  // the cartridge counts the kept record up
  EXPECT_EQ(record(), (std::vector<uint8_t>{1, 'K', 'X', 0xFE}));
}

}  // namespace
