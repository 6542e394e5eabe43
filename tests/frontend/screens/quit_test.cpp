// The window's close button (the library's quit event, which SIGINT and
// SIGTERM become too) ends every screen of the front end, one opened over
// another as well, so the program reaches its exit path from anywhere.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Buttons.h"
#include "CheatMenu.h"
#include "Editor.h"
#include "FileRequester.h"
#include "FrontEndHome.h"
#include "HelpViewer.h"
#include "JoystickMenu.h"
#include "KeyboardMenu.h"
#include "MainMenu.h"
#include "Menu.h"
#include "RunScreens.h"
#include "Settings.h"
#include "SettingsMenu.h"
#include "Slots.h"
#include "Toolkit.h"

namespace {

// Time moves only when the code sleeps. A screen still running after a
// minute of it is sent Escape taps (which leave most screens) and the test
// fails instead of hanging.
struct WatchdogClock {
  static inline uint64_t now = 1000000;
  static inline uint64_t deadline = 0;
  static inline bool fired = false;
  static uint32_t nowMs() { return uint32_t(now / 1000); }
  static uint64_t nowUs() { return now; }
  static void sleepMs(uint32_t ms) {
    now += uint64_t(ms) * 1000;
    if (now < deadline) return;
    fired = true;
    deadline = now + 1000000;
    test::tapKeys({SDLK_ESCAPE, SDLK_LSHIFT});
  }
  static void install() {
    static const TickSource source = {nowMs, sleepMs, nowUs};
    deadline = now + 60000000;
    fired = false;
    ticks_set_source(&source);
  }
};

void pushQuit() {
  SDL_Event event = {};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}

class QuitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WatchdogClock::install();
    settings_set_startup_values();
    if (!ui_screen()) {
      ASSERT_EQ(test::openScreen(), 1) << SDL_GetError();
    }
    test::drainEvents();
    buttons_reset();
    quit_forget();
    scan_slots("");
  }
  void TearDown() override {
    test::drainEvents();
    buttons_reset();
    quit_forget();
    buttons_set_text_entry(false);
    ticks_set_source(nullptr);
  }
  test::FrontEndHome home;
};

TEST_F(QuitTest, TheQuitEventEndsEveryScreen) {
  struct Case {
    const char* screen;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"main menu", [] { test::runScreen(main_menu_show()); }},
      {"file requester", [] { test::runScreen(file_requester_open_pick(FILE_KIND_CARTRIDGE)); }},
      {"help", [] { test::runScreen(help_viewer_open()); }},
      {"settings", [] { test::runScreen(settings_menu_open()); }},
      {"keyboard", [] { test::runScreen(keyboard_menu_open()); }},
      {"joystick", [] { test::runScreen(joystick_menu_open()); }},
      {"cheats", [] { test::runScreen(cheat_menu_open()); }},
      {"editor", [] { test::runScreen(editor_open("./txt/note.txt")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    quit_forget();
    test::tapKeys({SDLK_F1});  // taken by the screen's wait for a release
    pushQuit();
    c.run();
    EXPECT_TRUE(quit_requested());
    EXPECT_FALSE(WatchdogClock::fired) << "the screen did not leave";
    test::drainEvents();
    buttons_reset();
    WatchdogClock::install();
  }
}

// The requester opened over the main menu's "Load Rom" gets the event: both close.
TEST_F(QuitTest, AScreenRunFromTheMainMenuTakesTheMenuAlong) {
  main_menu_reset_state();
  main_menu_item = 6;  // Load Rom
  test::tapKeys({SDLK_F1, SDLK_LALT, SDLK_F1});
  pushQuit();
  ASSERT_TRUE(test::runScreen(main_menu_show()));
  EXPECT_EQ(menu_depth(), 0);
  EXPECT_EQ(main_menu_take_action(), MainMenuAction::None);
  EXPECT_TRUE(quit_requested());
  EXPECT_FALSE(WatchdogClock::fired) << "a screen did not leave";
}

}  // namespace
