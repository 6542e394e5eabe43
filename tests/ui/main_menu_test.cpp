// The main menu driven by real key events, with the screen read back.
#include "MainMenu.h"

#include <gtest/gtest.h>

#include "App.h"
#include "Buttons.h"
#include "Cartridge.h"
#include "FrontEndHome.h"
#include "KeyCodes.h"
#include "Memory.h"
#include "Menu.h"
#include "Platform.h"
#include "Screen.h"
#include "ScreenCopy.h"
#include "Session.h"
#include "Settings.h"
#include "SettingsMenu.h"
#include "Slots.h"
#include "Toolkit.h"
#include "Video.h"

namespace {

// The menu as the application runs it: opened and stepped, with what it asks
// of the application carried out, until the player leaves, then closed.
void runMainMenu() {
  app_open_main_menu();
  while (app_menu_open() && !quit_requested()) app_step();
  menu_close_above(0);
}

class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::FakeClock::install();
    settings_set_startup_values();
    if (!ui_screen()) {
      ASSERT_EQ(test::openScreen(), 1) << SDL_GetError();
    }
    test::drainEvents();
    buttons_reset();  // no key left held by an earlier test of this process
    main_menu_reset_state();
    scan_slots("");
    session().screenshot_countdown = 0;
  }
  void TearDown() override {
    test::drainEvents();
    ticks_set_source(nullptr);
  }

  static void startCartridge() {
    test::Bytes image = test::makeA78(test::makeRom(0xC000, 0xC000, {0x4C, 0x00, 0xC0}));
    ASSERT_TRUE(session().console().cartridge.loadData(image.data(), uint32_t(image.size())));
    session().console().reset();
  }

  // Runs the menu on the keys, each tapped in turn; the menu must have left by
  // the end. It starts by waiting for the buttons to be released, which reads
  // one event: a key the handheld lacks.
  static void runMenu(std::initializer_list<SDLKey> keys) {
    test::tapKeys({SDLK_F1});
    test::tapKeys(keys);
    runMainMenu();
  }

  static uint16_t pixel(int x, int y) {
    SDL_Surface* screen = ui_screen();
    return reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(screen->pixels) +
                                             y * screen->pitch)[x];
  }
  // Whether any pixel of the text row starting at (x, y) has the colour.
  static bool rowHasColour(int x, int y, int width, UiColour colour) {
    uint16_t wanted = uint16_t(ui_map_rgb(colour));
    for (int row = y; row < y + 10; ++row)
      for (int column = x; column < x + width; ++column)
        if (pixel(column, row) == wanted) return true;
    return false;
  }

  test::FrontEndHome home;
};

TEST_F(MainMenuTest, HighlightWrapsAndSlotsCycle) {
  struct Case {
    int item;
    int slot;
    std::initializer_list<SDLKey> keys;
    int expectedItem;
    int expectedSlot;
  };
  const Case cases[] = {
      {0, 0, {SDLK_UP}, 15, 0},
      {15, 0, {SDLK_DOWN}, 0, 0},
      // Taps come 100 ms apart on the fake clock: every one of them counts.
      {6, 0, {SDLK_DOWN, SDLK_DOWN, SDLK_UP}, 7, 0},
      {6, 0, {SDLK_DOWN, SDLK_F1, SDLK_DOWN}, 8, 0},
      {2, 0, {SDLK_LEFT}, 2, 4},   // Load Slot: previous slot wraps to 4
      {4, 4, {SDLK_RIGHT}, 4, 0},  // Delete Slot: next slot wraps to 0
      {3, 1, {SDLK_RIGHT, SDLK_RIGHT}, 3, 3},
  };
  for (const Case& c : cases) {
    main_menu_item = c.item;
    session().selected_slot = c.slot;
    test::tapKeys({SDLK_F1});
    test::tapKeys(c.keys);
    test::tapKeys({SDLK_LSHIFT});  // Y leaves
    runMainMenu();
    EXPECT_EQ(main_menu_item, c.expectedItem) << "from item " << c.item;
    EXPECT_EQ(session().selected_slot, c.expectedSlot) << "from item " << c.item;
  }
}

TEST_F(MainMenuTest, DrawsEntriesInTheirColours) {
  main_menu_item = 6;
  main_menu_draw();
  EXPECT_TRUE(rowHasColour(10, 95, 48, COLOUR_SELECTED));  // "Load Rom", highlighted
  EXPECT_TRUE(rowHasColour(10, 75, 24, COLOUR_GREEN));     // "Help"
  EXPECT_TRUE(rowHasColour(10, 205, 24, COLOUR_RED));      // "Exit"
  EXPECT_TRUE(rowHasColour(10, 125, 36, COLOUR_ITEM));     // "Cheats"
  EXPECT_FALSE(rowHasColour(10, 125, 36, COLOUR_SELECTED));
  EXPECT_TRUE(rowHasColour(100, 35, 42, UiColour{255, 0, 128}));  // the selected slot's "- empty"
}

TEST_F(MainMenuTest, ScreenshotEntryLeavesAndArmsTheCountdown) {
  main_menu_item = 0;
  runMenu({SDLK_LALT});
  EXPECT_EQ(session().screenshot_countdown, 10);
}

TEST_F(MainMenuTest, VolumeStepsByTwo) {
  main_menu_item = 1;
  int32_t before = volume_get();
  runMenu({SDLK_RIGHT, SDLK_F1, SDLK_RIGHT, SDLK_LEFT, SDLK_LSHIFT});
  EXPECT_EQ(volume_get(), before + 2);
}

TEST_F(MainMenuTest, OneTapOnVolumeIsOneStep) {
  main_menu_item = 1;
  int32_t before = volume_get();
  test::tapKeys({SDLK_F1});
  // RIGHT held while eight readings go by, each too soon to repeat.
  test::pushKey(SDLK_RIGHT, true);
  test::tapKeys({SDLK_F1, SDLK_F1, SDLK_F1, SDLK_F1});
  test::pushKey(SDLK_RIGHT, false);
  test::tapKeys({SDLK_LSHIFT});
  runMainMenu();
  EXPECT_EQ(volume_get(), before + 2);
}

TEST_F(MainMenuTest, SavedSlotLoadsAndEmptySlotStays) {
  startCartridge();
  main_menu_item = 2;  // Load Slot on an empty slot: a message, the menu stays
  runMenu({SDLK_LALT, SDLK_LSHIFT});
  EXPECT_FALSE(save_slots[0].used);

  main_menu_item = 3;  // Save Slot, then back up to Load Slot, which leaves
  runMenu({SDLK_LALT, SDLK_UP, SDLK_LALT});
  EXPECT_TRUE(save_slots[0].used);
  EXPECT_TRUE(test::readFile("./save/sav_default_0.sta").size() > 0);
  EXPECT_EQ(main_menu_item, 2);

  main_menu_item = 4;  // Delete Slot asks first: A declines, the slot stays
  runMenu({SDLK_LALT, SDLK_LCTRL, SDLK_LSHIFT});
  EXPECT_TRUE(save_slots[0].used);
  EXPECT_FALSE(test::readFile("./save/sav_default_0.sta").empty());

  runMenu({SDLK_LALT, SDLK_LALT, SDLK_LSHIFT});  // B confirms
  EXPECT_FALSE(save_slots[0].used);
  EXPECT_TRUE(test::readFile("./save/sav_default_0.sta").empty());
}

// Why a cartridge did not load stays beside the entries, between the title
// and the slot picture, broken over its lines, until the next press.
TEST_F(MainMenuTest, LoadFailureReasonShowsBesideTheEntriesUntilTheNextPress) {
  const std::string why = "Can't load noise: It is not a cartridge image: it has no A78 header.";
  main_menu_set_notice(why);
  main_menu_draw();
  for (int y : {40, 50, 60}) EXPECT_TRUE(rowHasColour(162, y, 6 * 26, COLOUR_RED)) << y;
  EXPECT_FALSE(rowHasColour(162, 70, 6 * 26, COLOUR_RED)) << "three lines hold it";
  EXPECT_FALSE(rowHasColour(0, 40, 162, COLOUR_RED)) << "the entries' side stays clear";

  runMenu({SDLK_DOWN, SDLK_LSHIFT});
  EXPECT_TRUE(main_menu_notice().empty());
  main_menu_draw();
  EXPECT_FALSE(rowHasColour(162, 40, 6 * 26, COLOUR_RED));
}

TEST_F(MainMenuTest, BackToAtariAndResetLeave) {
  startCartridge();
  main_menu_item = 14;
  runMenu({SDLK_LCTRL});  // A acts like B
  session().console().memory.base()[0x1000] = 0x42;
  main_menu_item = 5;
  runMenu({SDLK_BACKSPACE});  // RTRIGGER resets from any entry
  EXPECT_EQ(session().console().memory.base()[0x1000], 0);
}

TEST_F(MainMenuTest, ExitPromptReturnsOnAnyButtonButB) {
  main_menu_item = 15;
  runMenu({SDLK_LALT, SDLK_LCTRL, SDLK_LSHIFT});  // B opens the prompt, A declines, Y leaves
  EXPECT_EQ(main_menu_item, 15);
  EXPECT_FALSE(quit_requested());

  // The prompt is the menu's own drawing while it waits for the answer.
  ASSERT_TRUE(main_menu_show());
  test::tapKeys({SDLK_LALT});
  menu_step_top();
  main_menu_draw();
  EXPECT_TRUE(rowHasColour(90, 110, 6 * 21, COLOUR_RED)) << "the prompt is up";
  test::tapKeys({SDLK_LCTRL});
  menu_step_top();
  main_menu_draw();
  EXPECT_FALSE(rowHasColour(90, 110, 6 * 21, COLOUR_RED)) << "the answer took it down";
  EXPECT_EQ(menu_depth(), 1);
  menu_close_above(0);
}

TEST_F(MainMenuTest, ExitPromptConfirmedWithBAsksTheProgramToEnd) {
  main_menu_item = 15;
  test::tapKeys({SDLK_F1, SDLK_LALT, SDLK_LALT});
  runMainMenu();
  EXPECT_TRUE(quit_requested());
  quit_forget();
}

TEST_F(MainMenuTest, LeavingBlanksTheCapture) {
  SDL_FillRect(screen_capture(), nullptr, 0x1234);
  runMenu({SDLK_LSHIFT});
  SDL_Surface* capture = screen_capture();
  for (int y = 0; y < capture->h; ++y)
    for (int x = 0; x < capture->w; ++x)
      ASSERT_EQ(reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(capture->pixels) +
                                                  y * capture->pitch)[x],
                0)
          << x << ", " << y;
}

// The application loads the picked cartridge; one that fails keeps the menu up.
TEST_F(MainMenuTest, PickedCartridgeGoesToTheApplication) {
  test::writeFile("./roms/game.a78", {'x'});
  main_menu_item = 6;  // Load Rom; the requester opens on "..", game.a78
  testing::internal::CaptureStderr();
  runMenu({SDLK_LALT, SDLK_F1, SDLK_DOWN, SDLK_LALT, SDLK_LSHIFT});
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("can't load ./roms/game.a78"), std::string::npos) << errors;
  EXPECT_EQ(main_menu_picked_game(), "./roms/game.a78");
  EXPECT_EQ(main_menu_item, 6);
}

// A file the settings menu loads through the requester is that menu's: the
// main menu under it, once the settings menu has left, loads no game.
TEST_F(MainMenuTest, AFilePickedForAnotherMenuIsNoGameToLoad) {
  test::writeFile("./set/other.set", {'a', '=', '1', '\n'});
  settings_menu_item = 16;  // Load
  testing::internal::CaptureStderr();
  // TAB opens the settings, B the requester on "..", other.set; SELECT leaves the settings, Y the menu.
  runMenu({SDLK_TAB, SDLK_LALT, SDLK_DOWN, SDLK_LALT, SDLK_ESCAPE, SDLK_LSHIFT});
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors.find("can't load"), std::string::npos) << errors;
  EXPECT_EQ(main_menu_picked_game(), "");
}

}  // namespace

namespace {

// A clock whose sleeps hand over scripted key events once their time has
// come, as a player's presses reach the program between its polls.
struct TimedKey {
  uint64_t at_ms;
  SDLKey key;
  bool down;
};
struct ScriptedClock {
  uint64_t now_us = 0;
  std::vector<TimedKey> keys;
  size_t next = 0;
};
ScriptedClock scripted;

uint32_t scriptedNowMs() { return uint32_t(scripted.now_us / 1000); }
uint64_t scriptedNowUs() { return scripted.now_us; }
void scriptedSleepMs(uint32_t ms) {
  scripted.now_us += uint64_t(ms) * 1000;
  while (scripted.next < scripted.keys.size() &&
         scripted.keys[scripted.next].at_ms * 1000 <= scripted.now_us) {
    test::pushKey(scripted.keys[scripted.next].key, scripted.keys[scripted.next].down);
    ++scripted.next;
  }
  if (scripted.next == scripted.keys.size() && scripted.now_us > 60000000) test::tapKeys({SDLK_ESCAPE});
}

}  // namespace

TEST_F(MainMenuTest, SevenPressesAHundredMillisecondsApartMoveSevenRows) {
  static const TickSource source = {scriptedNowMs, scriptedSleepMs, scriptedNowUs};
  scripted = ScriptedClock{};
  // Each press lasts 40 ms; the menu polls every 100 ms when idle, so a
  // press and its release often arrive in the same pause.
  for (uint64_t k = 0; k < 7; ++k) {
    scripted.keys.push_back({150 + 100 * k, SDLK_DOWN, true});
    scripted.keys.push_back({190 + 100 * k, SDLK_DOWN, false});
  }
  // Y leaves; the menu waits for its release without sleeping, so it comes at once.
  scripted.keys.push_back({1200, SDLK_LSHIFT, true});
  scripted.keys.push_back({1200, SDLK_LSHIFT, false});
  ticks_set_source(&source);
  main_menu_item = 0;
  runMainMenu();
  EXPECT_EQ(main_menu_item, 7);
  EXPECT_LT(scripted.now_us, 60000000u) << "the menu did not leave on Y";
}

namespace {

// The footer's hint text as the desktop draws it: the strokes in the hint
// colour over the footer's shade.
bool footerShows(const test::Pixels& shown, const std::string& text) {
  const test::Pixels saved = test::copyScreen();
  test::restoreScreen(shown);
  const uint32_t shade = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(ui_screen()->pixels) +
                                                           224 * ui_screen()->pitch)[1];
  ui_fill_rect(0, 223, SCREEN_WIDTH, SCREEN_HEIGHT, shade, 0);
  ui_draw_text_strokes(12, 226, text.c_str(), ui_map_rgb(130, 140, 200));
  const test::Pixels expected = test::copyScreen();
  test::restoreScreen(saved);
  return shown == expected;
}

}  // namespace

// The menu's footer and its prompts name the desktop keys, and follow a
// changed key.
TEST_F(MainMenuTest, HintsAndPromptsNameTheDesktopKeys) {
  struct Case {
    SDLKey b_key;
    const char* footer;
    const char* prompt;
  };
  const Case cases[] = {
      {SDLK_LALT, "Alt select  Shift back  Tab settings  Bksp reset", "press Alt to confirm !"},
      {SDLK_RCTRL, "RCtrl select  Shift back  Tab settings  Bksp reset", "press RCtrl to confirm !"},
      {SDLK_F5, "F5 select  Shift back  Tab settings  Bksp reset", "press F5 to confirm !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.footer);
    desktop_keys_reset();
    desktop_key_set(button_input(BUTTON_B), c.b_key);
    main_menu_draw();
    EXPECT_TRUE(footerShows(test::copyScreen(), c.footer));
    EXPECT_STREQ(menu_confirm_prompt(), c.prompt);
  }
  desktop_keys_reset();
}
