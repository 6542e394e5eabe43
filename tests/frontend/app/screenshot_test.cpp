// Screenshots in the running program: the desktop's screenshot key (and the
// key maps' command) write the console's picture under the game's name, the
// same file the runner's --png writes of the same frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "App.h"
#include "Input.h"
#include "Paths.h"
#include "PlayedGame.h"
#include "PngFixture.h"
#include "Recording.h"
#include "Region.h"
#include "SafeFile.h"
#include "Session.h"
#include "Settings.h"
#include "Video.h"

namespace {

#ifndef KORVAXEON_RUNNER
#error "the build gives the runner"
#endif

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override { test::startProgram(); }
  void TearDown() override { test::stopProgram(); }
  test::FrontEndHome home;
};

// F12 during play: the picture of that frame, as the runner draws it after
// the same frames (a recording gives it them), on either system, with the
// frame rate and a message up on the screen; each shot gets the next number.
TEST_F(ScreenshotTest, TheKeyWritesTheRunnersPictureOfTheFrameUnderTheGamesName) {
  const struct {
    const char* what;
    RegionChoice region;
    const char* runner_options;
    int rows;
  } cases[] = {
      {"NTSC", RegionChoice::Auto, "", 224},
      {"PAL, with the rows the screen leaves out", RegionChoice::Pal, " --region pal", 274},
  };
  ASSERT_EQ(test::playGame("buttons.a78"), "./roms/buttons.a78");
  session().settings.show_fps = 1;
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    session().settings.region = int32_t(c.region);
    test::playFrames(2);
    ASSERT_TRUE(recording_start());
    test::pushKey(SDLK_RIGHT, true);
    test::playFrames(12);
    test::pushKey(SDLK_F12, true);
    test::pushKey(SDLK_F12, false);
    app_play_frame();  // reads the key: the shot is of this frame
    const uint32_t frames = recording_recorder().frames();
    test::pushKey(SDLK_RIGHT, false);
    test::playFrames(3);
    ASSERT_TRUE(recording_stop());

    const std::string shot = "scr/buttons_" + std::to_string(number++) + ".png";
    ASSERT_TRUE(file_exists(user_file(shot))) << shot;
    ASSERT_NE(video_message(), nullptr);
    EXPECT_EQ(std::string(video_message()), "Saved " + shot);
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(test::readRgbPng(user_file(shot), w, h, rgb));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, c.rows);

    const std::string command = std::string(KORVAXEON_RUNNER) + " ./roms/buttons.a78 --input " +
                                recording_file() + " --frames " + std::to_string(frames) + c.runner_options +
                                " --png runner.png > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(test::readFile("runner.png"), test::readFile(user_file(shot)));
  }
}

}  // namespace
