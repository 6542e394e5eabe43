// The main menu driven by real key events, with the screen read back.
#include "MainMenu.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "App.h"
#include "Buttons.h"
#include "Cartridge.h"
#include "Controllers.h"
#include "FileRequester.h"
#include "FrontEndHome.h"
#include "KeyCodes.h"
#include "Memory.h"
#include "Menu.h"
#include "Platform.h"
#include "RecentGames.h"
#include "RecentGamesMenu.h"
#include "RunScreens.h"
#include "Screen.h"
#include "ScreenCopy.h"
#include "Session.h"
#include "Settings.h"
#include "SettingsMenu.h"
#include "Slots.h"
#include "Toolkit.h"
#include "Video.h"

namespace {

// The entries the tests go to by number.
constexpr int RECENT_ENTRY = 7, BACK_ENTRY = 15, EXIT_ENTRY = 16;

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
      {0, 0, {SDLK_UP}, EXIT_ENTRY, 0},
      {EXIT_ENTRY, 0, {SDLK_DOWN}, 0, 0},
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
  EXPECT_TRUE(rowHasColour(170, 58, 78, UiColour{255, 0, 128}));  // the selected slot's "Slot 1  empty"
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

// The slots stand apart from the entries beside them: each row names its
// slot and when its state was saved, the file's time in local time.
TEST_F(MainMenuTest, SlotColumnShowsEachSlotsNumberAndWhenItWasSaved) {
  const char* zone = std::getenv("TZ");
  const std::string previous_zone = zone ? zone : "";
  setenv("TZ", "UTC", 1);
  tzset();
  startCartridge();
  ASSERT_TRUE(save_slot(2));
  const utimbuf when = {1784021400, 1784021400};  // 2026-07-14 09:30 UTC
  ASSERT_EQ(utime("./save/sav_default_2.sta", &when), 0);
  scan_slots("");  // the times as a new start reads them
  session().selected_slot = 0;
  main_menu_draw();
  const test::Pixels shown = test::copyScreen();
  EXPECT_TRUE(test::showsTextOver(shown, 170, 58, "Slot 1  empty", UiColour{255, 0, 128}));
  EXPECT_TRUE(test::showsTextOver(shown, 170, 78, "Slot 3  2026-07-14 09:30", COLOUR_ITEM));
  EXPECT_TRUE(test::showsTextOver(shown, 170, 98, "Slot 5  empty", COLOUR_ITEM));
  // Nothing of the column stands next to the slot entries' labels.
  EXPECT_FALSE(rowHasColour(90, 35, 75, COLOUR_ITEM) || rowHasColour(90, 45, 75, COLOUR_ITEM) ||
               rowHasColour(90, 55, 75, COLOUR_ITEM) || rowHasColour(90, 65, 75, COLOUR_ITEM));

  // A save shows its own time at once.
  ASSERT_TRUE(save_slot(4));
  EXPECT_GE(session().slots[4].saved, std::time(nullptr) - 60);
  EXPECT_TRUE(delete_slot(2));
  main_menu_draw();
  EXPECT_TRUE(test::showsTextOver(test::copyScreen(), 170, 78, "Slot 3  empty", COLOUR_ITEM));
  if (zone)
    setenv("TZ", previous_zone.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST_F(MainMenuTest, SavedSlotLoadsAndEmptySlotStays) {
  startCartridge();
  main_menu_item = 2;  // Load Slot on an empty slot: a message, the menu stays
  runMenu({SDLK_LALT, SDLK_LSHIFT});
  EXPECT_FALSE(session().slots[0].used);

  main_menu_item = 3;  // Save Slot, then back up to Load Slot, which leaves
  runMenu({SDLK_LALT, SDLK_UP, SDLK_LALT});
  EXPECT_TRUE(session().slots[0].used);
  EXPECT_TRUE(test::readFile("./save/sav_default_0.sta").size() > 0);
  EXPECT_EQ(main_menu_item, 2);

  main_menu_item = 4;  // Delete Slot asks first: A declines, the slot stays
  runMenu({SDLK_LALT, SDLK_LCTRL, SDLK_LSHIFT});
  EXPECT_TRUE(session().slots[0].used);
  EXPECT_FALSE(test::readFile("./save/sav_default_0.sta").empty());

  runMenu({SDLK_LALT, SDLK_LALT, SDLK_LSHIFT});  // B confirms
  EXPECT_FALSE(session().slots[0].used);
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
  main_menu_item = BACK_ENTRY;
  runMenu({SDLK_LCTRL});  // A acts like B
  session().console().memory.base()[0x1000] = 0x42;
  main_menu_item = 5;
  runMenu({SDLK_DELETE});  // RTRIGGER (Delete in the desktop's menus) resets from any entry
  EXPECT_EQ(session().console().memory.base()[0x1000], 0);
}

TEST_F(MainMenuTest, ExitPromptReturnsOnAnyButtonButB) {
  main_menu_item = EXIT_ENTRY;
  runMenu({SDLK_LALT, SDLK_LCTRL, SDLK_LSHIFT});  // B opens the prompt, A declines, Y leaves
  EXPECT_EQ(main_menu_item, EXIT_ENTRY);
  EXPECT_FALSE(quit_requested());

  // The prompt is the menu's own drawing while it waits for the answer.
  ASSERT_TRUE(main_menu_show());
  test::tapKeys({SDLK_LALT});
  test::passUntilRead();
  main_menu_draw();
  EXPECT_TRUE(rowHasColour(90, 110, 6 * 21, COLOUR_RED)) << "the prompt is up";
  test::tapKeys({SDLK_LCTRL});
  test::passUntilRead();
  main_menu_draw();
  EXPECT_FALSE(rowHasColour(90, 110, 6 * 21, COLOUR_RED)) << "the answer took it down";
  EXPECT_EQ(menu_depth(), 1);
  menu_close_above(0);
}

TEST_F(MainMenuTest, ExitPromptConfirmedWithBAsksTheProgramToEnd) {
  main_menu_item = EXIT_ENTRY;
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

// Passes of the loop until the keys pushed are all read and what they did is
// done with (a message's second, a release awaited), or the menu has closed.
void settleMenu() {
  for (int pass = 0; pass < 5000 && app_menu_open(); ++pass) {
    SDL_PumpEvents();
    const bool pending = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_ALLEVENTS) > 0;
    if (!pending && !menu_busy() && menu_depth() > 0) break;
    app_step();
  }
}

// A cartridge that loads, written as a file.
void writeCartridge(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  test::writeFile(path, test::makeA78(test::makeRom(0xC000, 0xC000, {0x4C, 0x00, 0xC0})));
}

// "Recent Games" lists the games loaded last, newest first; the one chosen
// loads as a pick of the requester does, and the menu closes on it.
TEST_F(MainMenuTest, RecentGamesListTheLastOnesAndLoadTheChosenOne) {
  const std::string home_path = std::filesystem::current_path().string();
  writeCartridge("./roms/first.a78");
  writeCartridge("./elsewhere/second.a78");
  testing::internal::CaptureStderr();
  ASSERT_EQ(load_game_file("./roms/first.a78"), 1);
  ASSERT_EQ(load_game_file("./elsewhere/second.a78"), 1);

  ASSERT_TRUE(recent_games_menu_open());
  recent_games_menu_draw();
  const test::Pixels shown = test::copyScreen();
  EXPECT_TRUE(test::showsTextOver(shown, 10, 25, " 1  second.a78", COLOUR_SELECTED));
  EXPECT_TRUE(test::showsTextOver(shown, 10, 35, " 2  first.a78", COLOUR_ITEM));
  EXPECT_TRUE(test::showsTextOver(shown, 10, 200, (home_path + "/elsewhere/").c_str(), COLOUR_WHITE));
  menu_close_above(0);

  main_menu_item = RECENT_ENTRY;
  runMenu({SDLK_RETURN, SDLK_DOWN, SDLK_RETURN});  // Enter opens the list, the second row, Enter loads it
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(app_menu_open()) << "the loaded game is played at once";
  EXPECT_EQ(session().game_name, "first");
  EXPECT_EQ(recent_games().front(), home_path + "/roms/first.a78") << "a game loaded again moves up";
  EXPECT_EQ(recent_games().size(), 2u);

  // With nothing listed a choice does nothing; Escape leaves the list, then the menu.
  std::filesystem::remove_all("./roms");
  std::filesystem::remove_all("./elsewhere");
  main_menu_item = RECENT_ENTRY;
  runMenu({SDLK_RETURN, SDLK_RETURN, SDLK_ESCAPE, SDLK_ESCAPE});
  EXPECT_EQ(session().game_name, "first");
  EXPECT_EQ(main_menu_item, RECENT_ENTRY);
}

// The requester for a game opens in the folder of the last game loaded, on
// that game, however it was loaded; it names its folder and its keys.
TEST_F(MainMenuTest, LoadRomOpensWhereTheLastGameWasAndShowsItsFolderAndKeys) {
  const std::string home_path = std::filesystem::current_path().string();
  writeCartridge("./elsewhere/aaa.a78");
  writeCartridge("./elsewhere/second.a78");
  testing::internal::CaptureStderr();
  ASSERT_EQ(load_game_file("./elsewhere/second.a78"), 1);
  main_menu_item = 6;  // Load Rom
  app_open_main_menu();
  test::tapKeys({SDLK_F1, SDLK_RETURN});
  settleMenu();
  ASSERT_EQ(menu_depth(), 2) << "Enter opened the requester";
  file_requester_draw();
  const test::Pixels shown = test::copyScreen();
  const std::string folder = home_path + "/elsewhere/";
  const std::string fitted = folder.size() <= 40 ? folder : "..." + folder.substr(folder.size() - 37);
  EXPECT_TRUE(test::showsTextOver(shown, 0, 3, "Load a game", COLOUR_GREEN));
  EXPECT_TRUE(test::showsTextOver(shown, 6 * 13, 3, fitted.c_str(), COLOUR_WHITE));
  EXPECT_TRUE(test::showsTextOver(shown, 0, 217, "Enter open  Esc back  Space up  Del delete  a-z jump",
                                  COLOUR_GREEN));
  EXPECT_TRUE(test::showsTextOver(shown, 0, 35, "second.a78", COLOUR_SELECTED)) << "on the last game";
  test::tapKeys({SDLK_RETURN});  // Enter picks it
  settleMenu();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(main_menu_picked_game(), folder + "second.a78");
  EXPECT_FALSE(app_menu_open());
  menu_close_above(0);
}

// On the desktop the menus keep a keyboard's habits: Enter confirms, Escape
// and Backspace go back, in the menu and in the requester over it; the
// hints name those keys while the menus are up, the play keys after.
TEST_F(MainMenuTest, OnTheDesktopEnterConfirmsAndEscapeOrBackspaceGoBack) {
  struct Case {
    int item;
    std::initializer_list<SDLKey> keys;
    bool left;  // the menu has closed
    int screenshot_countdown;
  };
  const Case cases[] = {
      {0, {SDLK_RETURN}, true, 10},                              // Save Screenshot: Enter runs the entry
      {BACK_ENTRY, {SDLK_KP_ENTER}, true, 0},                    // the keypad's Enter too
      {5, {SDLK_BACKSPACE}, true, 0},                            // Backspace leaves from any entry
      {6, {SDLK_RETURN, SDLK_BACKSPACE, SDLK_ESCAPE}, true, 0},  // out of the requester, then the menu
      {6, {SDLK_RETURN, SDLK_ESCAPE}, false, 0},                 // Escape leaves only the requester
  };
  for (const Case& c : cases) {
    main_menu_item = c.item;
    session().screenshot_countdown = 0;
    app_open_main_menu();
    test::tapKeys({SDLK_F1});
    test::tapKeys(c.keys);
    settleMenu();
    SCOPED_TRACE(c.item);
    EXPECT_EQ(!app_menu_open(), c.left);
    EXPECT_EQ(session().screenshot_countdown, c.screenshot_countdown) << "entry " << c.item;
    EXPECT_EQ(main_menu_item, c.item);
    if (app_menu_open()) {
      EXPECT_EQ(menu_depth(), 1) << "entry " << c.item;
      EXPECT_STREQ(button_key_name(button_input(BUTTON_B)), "Enter") << "the hints name the menus' keys";
      test::tapKeys({SDLK_ESCAPE});
      settleMenu();
      ASSERT_FALSE(app_menu_open());
    }
    EXPECT_STREQ(button_key_name(button_input(BUTTON_B)), "Alt") << "play has its own keys";
  }
}

// The ports' line follows Settings as soon as the screen that changed them
// closes over the menu, not only once play has gone on.
TEST_F(MainMenuTest, PortLineFollowsTheSettingsAtOnce) {
  startCartridge();
  main_menu_item = 5;  // Help: any screen the menu opens and gets back from
  app_open_main_menu();
  test::tapKeys({SDLK_F1});
  settleMenu();
  main_menu_draw();
  ASSERT_TRUE(test::showsTextOver(test::copyScreen(), 170, 34, controllers_summary(0).c_str(), COLOUR_WHITE));
  ASSERT_EQ(controllers_summary(0), "Port 1: Joystick");
  session().settings.port1_device = int32_t(Controller::StMouse);  // as Settings leaves it
  test::tapKeys({SDLK_RETURN, SDLK_ESCAPE});                       // the help page opens and closes
  settleMenu();
  ASSERT_EQ(menu_depth(), 1);
  main_menu_draw();
  EXPECT_EQ(controllers_summary(0), "Port 1: ST mouse");
  EXPECT_TRUE(test::showsTextOver(test::copyScreen(), 170, 34, "Port 1: ST mouse", COLOUR_WHITE));
  test::tapKeys({SDLK_ESCAPE});
  settleMenu();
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
  settings_menu_item = settings_menu_item_of(SettingsMenuAction::Load);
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
      {SDLK_LALT, "Alt select  Esc back  Tab settings  Bksp reset", "press Alt to confirm !"},
      {SDLK_RCTRL, "RCtrl select  Esc back  Tab settings  Bksp reset", "press RCtrl to confirm !"},
      {SDLK_F5, "F5 select  Esc back  Tab settings  Bksp reset", "press F5 to confirm !"},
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
