// The settings menu opened over a game that plays, driven by real key
// events: the speed limiter shows the rate of the console playing, and a
// Region that would start the game again on the other console is asked
// for first.
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Menu.h"
#include "PlayedGame.h"
#include "RunScreens.h"
#include "ScreenCopy.h"
#include "Session.h"
#include "Settings.h"
#include "SettingsMenu.h"
#include "TestSupport.h"

namespace {

// The handheld's buttons as the desktop build's keys.
constexpr SDLKey K_UP = SDLK_UP, K_DOWN = SDLK_DOWN, K_LEFT = SDLK_LEFT, K_RIGHT = SDLK_RIGHT;
constexpr SDLKey K_B = SDLK_LALT, K_Y = SDLK_LSHIFT, K_SELECT = SDLK_ESCAPE;
constexpr SDLKey K_NONE = SDLK_F1;  // a key the handheld lacks

constexpr int VALUE_X = 140, MESSAGE_X = 10, MESSAGE_Y = 220;
int row_y(int item) { return 5 + 10 * item; }  // a setting's row, while the list fits the screen

int pending_events() {
  SDL_Event events[64];
  SDL_PumpEvents();
  return SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_ALLEVENTS);
}

class SettingsOverPlayTest : public ::testing::Test {
 protected:
  void SetUp() override { test::startProgram(); }
  void TearDown() override {
    menu_close_above(0);
    test::stopProgram();
  }

  // Opens the menu on the item with the keys queued, and runs it until every
  // key is taken; true when the menu is still open then.
  static bool openAndTake(int item, const std::vector<SDLKey>& keys) {
    test::tapKeys({K_NONE});  // the opening waits for the buttons to be up
    for (SDLKey key : keys) test::tapKeys({key});
    settings_menu_item = item;
    if (!settings_menu_open()) return false;
    for (int pass = 0; pass < 10000 && menu_depth() > 0 && (pending_events() > 0 || menu_busy()); ++pass)
      menu_step_top();
    return menu_depth() > 0;
  }

  // The keys tapped, then the menu run to its end.
  static void finish(const std::vector<SDLKey>& keys) {
    for (SDLKey key : keys) test::tapKeys({key});
    test::runTopScreen();
  }

  test::FrontEndHome home;
};

TEST_F(SettingsOverPlayTest, TheLimiterShowsTheRateOfTheConsolePlaying) {
  const struct {
    const char* cartridge;
    int32_t stored;
    std::vector<SDLKey> keys;
    int32_t expected;  // kept in the settings
    const char* text;  // shown
  } cases[] = {
      {"pal.a78", 60, {}, 60, "50 fps"},
      {"buttons.a78", 60, {}, 60, "60 fps"},
      {"pal.a78", 60, {K_LEFT}, 49, "49 fps"},
      // The top is kept as the console's own rate, so an NTSC game next runs at 60.
      {"pal.a78", 49, {K_RIGHT}, 60, "50 fps"},
      {"pal.a78", 55, {K_RIGHT}, 60, "50 fps"},
      {"buttons.a78", 59, {K_RIGHT, K_RIGHT}, 60, "60 fps"},
      {"pal.a78", 1, {K_LEFT}, 0, "no"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cartridge) + " from " + std::to_string(c.stored));
    ASSERT_FALSE(test::playGame(c.cartridge).empty());
    test::playFrames(2);
    session().settings.speed_limit_fps = c.stored;
    const int item = settings_menu_item_of(&Settings::speed_limit_fps);
    std::vector<SDLKey> keys = c.keys;
    keys.push_back(K_SELECT);
    EXPECT_FALSE(openAndTake(item, keys));
    EXPECT_EQ(session().settings.speed_limit_fps, c.expected);
    settings_menu_item = item;
    settings_menu_draw();
    EXPECT_TRUE(test::showsTextOver(test::copyScreen(), VALUE_X, row_y(item), c.text, COLOUR_SELECTED));
  }
}

TEST_F(SettingsOverPlayTest, ARegionThatStartsTheGameAgainIsAskedForFirst) {
  // pal.a78 runs on PAL by its TV byte; RIGHT on Region picks NTSC, twice PAL.
  const struct {
    const char* what;
    std::vector<SDLKey> keys;  // from the Region row; then, with save, down to "Save settings" and B
    bool save;
    bool asked;  // the question is up once they are taken
    std::vector<SDLKey> answer;
    int32_t region;
    bool started_again;
    bool saved;  // the game's settings file written
  } cases[] = {
      {"B starts the game again on NTSC", {K_RIGHT, K_SELECT}, false, true, {K_B}, 1, true, false},
      {"Y keeps the game and the region", {K_RIGHT, K_SELECT}, false, true, {K_Y, K_SELECT}, 0, false, false},
      {"any other key too", {K_RIGHT, K_SELECT}, false, true, {K_UP, K_SELECT}, 0, false, false},
      {"leaving with Y throws the change away unasked", {K_RIGHT, K_Y}, false, false, {}, 0, false, false},
      {"PAL runs already: not asked", {K_RIGHT, K_RIGHT, K_SELECT}, false, false, {}, 2, false, false},
      // "Save settings" asks as well.
      {"saving asks; B saves and applies", {K_RIGHT}, true, true, {K_B, K_Y}, 1, true, true},
      {"saving asks; Y saves nothing", {K_RIGHT}, true, true, {K_Y, K_Y}, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("./set/pal.set");
    ASSERT_FALSE(test::playGame("pal.a78").empty());
    test::playFrames(20);
    ASSERT_EQ(session().console().region.state.system, TvSystem::Pal);
    const int region_item = settings_menu_item_of(&Settings::region);
    std::vector<SDLKey> keys = c.keys;
    if (c.save) {
      keys.insert(keys.end(), size_t(settings_menu_item_of(SettingsMenuAction::Save) - region_item), K_DOWN);
      keys.push_back(K_B);
    }
    EXPECT_EQ(openAndTake(region_item, keys), c.asked);
    if (c.asked) {
      settings_menu_draw();
      const test::Pixels picture = test::copyScreen();
      const std::string question = std::string("Restart in NTSC ? ") + menu_confirm_prompt();
      EXPECT_TRUE(test::showsTextOver(picture, MESSAGE_X, MESSAGE_Y, question.c_str(), COLOUR_RED));
      EXPECT_EQ(session().settings.region, 0) << "nothing applied before the answer";
      finish(c.answer);
    }
    EXPECT_EQ(menu_depth(), 0);
    EXPECT_EQ(session().settings.region, c.region);
    const uint8_t before = session().console().state.frame_counter;
    test::playFrames(1);
    EXPECT_EQ(session().console().state.frame_counter == 1 && before != 0, c.started_again);
    EXPECT_EQ(session().console().region.state.system, c.region == 1 ? TvSystem::Ntsc : TvSystem::Pal);
    const bool saved = std::filesystem::exists("./set/pal.set");
    EXPECT_EQ(saved, c.saved);
    if (saved) {
      const test::Bytes bytes = test::readFile("./set/pal.set");
      EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("atari_region=1\n"), std::string::npos);
    }
  }
}

// A reset of the settings (RTRIGGER resets and leaves) takes the Region back
// to Auto: on a game the player moved to NTSC that starts it again on PAL, so
// the menu asks first and Y keeps the game on NTSC.
TEST_F(SettingsOverPlayTest, AResetThatTakesTheRegionBackAsksFirst) {
  constexpr SDLKey K_RTRIGGER = SDLK_BACKSPACE;
  const struct {
    SDLKey answer;
    int32_t region;
    TvSystem system;
    bool started_again;
  } cases[] = {{K_Y, 1, TvSystem::Ntsc, false}, {K_B, 0, TvSystem::Pal, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer == K_B ? "B" : "Y");
    ASSERT_FALSE(test::playGame("pal.a78").empty());
    session().settings.region = 1;
    test::playFrames(20);
    ASSERT_EQ(session().console().region.state.system, TvSystem::Ntsc);
    session().settings.speed_limit_fps = 30;
    EXPECT_TRUE(openAndTake(0, {K_RTRIGGER}));
    std::vector<SDLKey> answer = {c.answer};
    if (c.answer == K_Y) answer.push_back(K_SELECT);  // Y keeps the menu open
    finish(answer);
    EXPECT_EQ(menu_depth(), 0);
    EXPECT_EQ(session().settings.speed_limit_fps, 60) << "the reset itself stands";
    EXPECT_EQ(session().settings.region, c.region);
    const uint8_t before = session().console().state.frame_counter;
    test::playFrames(1);
    EXPECT_EQ(session().console().state.frame_counter == 1 && before != 0, c.started_again);
    EXPECT_EQ(session().console().region.state.system, c.system);
  }
}

}  // namespace
