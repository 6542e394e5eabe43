// The one loop of the program: SELECT during play hands the loop's passes to
// the main menu and the screens opened over it, no frame of play runs while
// one is open, and the cartridge picked in "Load Rom" is loaded by the
// application, which keeps the menu open when the file is no cartridge.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "App.h"
#include "Audio.h"
#include "MainMenu.h"
#include "Menu.h"
#include "Platform.h"
#include "PlayedGame.h"
#include "Session.h"
#include "Slots.h"

namespace {

constexpr int LOAD_ROM_ENTRY = 6;
constexpr SDLKey K_SELECT = SDLK_ESCAPE, K_B = SDLK_LALT, K_DOWN = SDLK_DOWN, K_UP = SDLK_UP;

class AppLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::startProgram();
    ASSERT_EQ(test::playGame("buttons.a78"), "./roms/buttons.a78");
  }
  void TearDown() override { test::stopProgram(); }
  test::FrontEndHome home;
};

TEST_F(AppLoopTest, TheMenuTakesThePassesAndThePickedCartridgeIsLoadedByTheApplication) {
  test::playFrames(3);
  test::writeFile("./roms/noise.a78", test::Bytes(4096, 0x55));  // after buttons.a78 in the listing
  main_menu_item = LOAD_ROM_ENTRY;
  test::tapKeys({K_SELECT});
  EXPECT_FALSE(app_play_frame()) << "the pass that reads SELECT opens the menu instead of playing";
  EXPECT_EQ(menu_depth(), 1);

  // Load Rom, the requester on "..": noise.a78 fails and the menu opens again;
  // the requester keeps its place, one up is buttons.a78, which loads.
  test::tapKeys({K_B, K_DOWN, K_DOWN, K_B, K_B, K_UP, K_B});
  testing::internal::CaptureStderr();
  bool played = false;
  int deepest = 0;
  for (int pass = 0; pass < 200 && !played; ++pass) {
    const int frames = session().console().state.frame_counter;
    played = app_step();
    // A load puts the counter back to power-on; only a frame of play moves it on.
    if (!played) {
      EXPECT_LE(int(session().console().state.frame_counter), frames) << "a frame ran under the menu";
    }
    deepest = std::max(deepest, menu_depth());
  }
  const std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(played) << "play did not go on";
  EXPECT_EQ(deepest, 2) << "the requester opens over the menu";
  EXPECT_EQ(menu_depth(), 0);
  EXPECT_NE(errors.find("can't load ./roms/noise.a78: It is not a cartridge image"), std::string::npos)
      << errors;
  EXPECT_EQ(session().game_name, "buttons");
  EXPECT_EQ(int(session().console().state.frame_counter), 1) << "the loaded game starts from power-on";
}

// The press that leaves the menu is no press for the game: no frame of play
// runs while it is held, and play goes on by itself once it is let go.
TEST_F(AppLoopTest, PlayWaitsUntilThePressThatLeftTheMenuIsLetGo) {
  test::tapKeys({K_SELECT});
  EXPECT_FALSE(app_play_frame());
  ASSERT_EQ(menu_depth(), 1);
  test::pushKey(K_SELECT, true);  // leaves the menu, and stays held
  bool played = false;
  for (int pass = 0; pass < 100 && !played; ++pass) played = app_step();
  EXPECT_FALSE(played) << "a frame ran while the key that left was held";
  EXPECT_EQ(menu_depth(), 0) << "the menu has left";
  EXPECT_TRUE(app_menu_open()) << "play waits";
  test::pushKey(K_SELECT, false);
  for (int pass = 0; pass < 10 && !played; ++pass) played = app_step();
  EXPECT_TRUE(played) << "play did not go on once the key was let go";
  EXPECT_EQ(menu_depth(), 0) << "the held key did not open the menu again";
}

// The sound thread plays with what the application hands it when play goes
// on, never with the settings themselves: sound turned on while the menu was
// open is heard once the menu closes.
TEST_F(AppLoopTest, SoundTurnedOnInTheMenuIsHeardOncePlayGoesOn) {
  session().settings.sound_on = 0;
  audio_set_output(false, VOLUME_START);  // as a settings file with sound off leaves it
  test::tapKeys({K_SELECT});
  EXPECT_FALSE(app_play_frame());
  ASSERT_EQ(menu_depth(), 1);
  session().settings.sound_on = 1;
  test::tapKeys({K_SELECT});
  bool played = false;
  for (int pass = 0; pass < 50 && !played; ++pass) played = app_step();
  ASSERT_TRUE(played) << "play did not go on";

  const std::vector<int16_t> tone(4096, 8000);
  audio_queue(tone.data(), int32_t(tone.size()));
  std::vector<int16_t> heard(size_t(audio_stats().fill));
  audio_callback(nullptr, reinterpret_cast<uint8_t*>(heard.data()), int(heard.size() * 2));
  EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](int16_t sample) { return sample != 0; }))
      << "the callback still plays with sound off";
}

// The lighter YM2151 setting (the handheld's start, full on the desktop)
// reaches the console at the next frame played, either way.
TEST_F(AppLoopTest, TheLighterFmSoundSettingReachesTheConsoleAtTheNextFrame) {
  EXPECT_EQ(session().settings.fm_half_rate, 0) << "the desktop starts at the chip's full rate";
  for (int32_t half : {1, 0}) {
    session().settings.fm_half_rate = half;
    EXPECT_TRUE(app_play_frame());
    EXPECT_EQ(session().console().fmRate(), half ? FmRate::HALF : FmRate::FULL);
  }
}

}  // namespace
