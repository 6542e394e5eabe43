// The keyboard and joystick menus driven by real key events: the three
// mapping tables edited per button with the shift entries carried across,
// the skin switch and the virtual keyboard, the joystick fields, the working
// copies applied with SELECT and dropped with Y, the game's files saved and
// loaded, the resets, and the values and messages on screen.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Buttons.h"
#include "FileRequester.h"
#include "FrontEndHome.h"
#include "MenuClock.h"
#include "ScreenCopy.h"
#include "Input.h"
#include "JoystickMenu.h"
#include "KeyboardMenu.h"
#include "Platform.h"
#include "Profiles.h"
#include "Settings.h"
#include "SettingsMenu.h"
#include "Slots.h"
#include "Toolkit.h"
#include "Vkbd.h"

namespace {

// The handheld's buttons as the desktop build's keys.
constexpr SDLKey K_UP = SDLK_UP, K_DOWN = SDLK_DOWN, K_LEFT = SDLK_LEFT, K_RIGHT = SDLK_RIGHT;
constexpr SDLKey K_X = SDLK_SPACE, K_A = SDLK_LCTRL, K_B = SDLK_LALT, K_Y = SDLK_LSHIFT;
constexpr SDLKey K_SELECT = SDLK_ESCAPE, K_START = SDLK_RETURN, K_LTRIGGER = SDLK_TAB,
                 K_RTRIGGER = SDLK_BACKSPACE;
constexpr SDLKey K_NONE = SDLK_F1;  // a key the handheld lacks

using test::Pixels;
using test::Keys;
const auto copy_screen = test::copyScreen;
const auto restore_screen = test::restoreScreen;

uint16_t pixel(const Pixels& picture, int x, int y) { return picture[size_t(y) * SCREEN_WIDTH + x]; }

// Whether the picture's cells at (x, y) hold exactly the text in the colour on
// the black background: the same text drawn alone on black gives every pixel
// of them, so a leftover or a missing stroke shows.
bool shows_text(const Pixels& picture, int x, int y, const std::string& text, UiColour colour) {
  const Pixels saved = copy_screen();
  ui_fill_screen(ui_map_rgb(COLOUR_BLACK));
  ui_draw_text(x, y, text.c_str(), ui_map_rgb(colour));
  const Pixels expected = copy_screen();
  restore_screen(saved);
  for (int row = y; row < y + 10; ++row)
    for (int column = x; column < x + 6 * int(text.size()) && column < SCREEN_WIDTH; ++column)
      if (pixel(picture, column, row) != pixel(expected, column, row)) return false;
  return true;
}

test::MenuClock& clock_state = test::menuClock();
const auto install_clock = test::installMenuClock;
using test::times;
using test::operator+;
const auto read_text = test::readText;
const auto write_text = test::writeText;

std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// Twelve one-colour images under the skin file names (the image loader goes
// by content, so BMP data does).
void make_skin(const std::string& folder, uint32_t rgb) {
  std::filesystem::create_directories(folder);
  SDL_Surface* tile = SDL_CreateRGBSurface(0, 4, 4, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  SDL_FillRect(tile, nullptr, rgb);
  for (const char* name : {"keys", "keys_t", "keys_s", "keys_c", "keys_c_t", "keys_s_c", "nums", "nums_t",
                           "nums_s", "nums_c", "nums_c_t", "nums_s_c"})
    SDL_SaveBMP(tile, (folder + "/" + name + ".png").c_str());
  SDL_FreeSurface(tile);
}

// clang-format off
enum KeyboardEntry {
  SKIN = 0, MAPPING, ROW_UP, ROW_DOWN, ROW_LEFT, ROW_RIGHT, ROW_B, ROW_Y, ROW_X, ROW_A, ROW_LTRIGGER,
  ROW_RTRIGGER, ROW_JOY_FIRE, ROW_JOY_UP, ROW_JOY_DOWN, ROW_JOY_LEFT, ROW_JOY_RIGHT, LOAD_KEYBOARD,
  SAVE_KEYBOARD, SET_HOTKEYS, RESET_KEYBOARD, BACK_KEYBOARD,
};
// clang-format on
int key_row_y(int entry) { return 25 + 10 * (entry - ROW_UP); }

// clang-format off
enum JoystickEntry {
  PLAYER = 0, SWAP, PERIOD, AUTO_FIRE, FIRE_BUTTON, LOAD_JOYSTICK, SAVE_JOYSTICK, RESET_JOYSTICK,
  BACK_JOYSTICK,
};
// clang-format on

class KeyboardMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A black help background, so that every drawing starts from black.
    SDL_Surface* black =
        SDL_CreateRGBSurface(0, SCREEN_WIDTH, SCREEN_HEIGHT, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    SDL_SaveBMP(black, "help.png");
    SDL_FreeSurface(black);
    install_clock();
    settings_set_startup_values();
    if (!ui_screen()) {
      ASSERT_EQ(test::openScreen(), 1) << SDL_GetError();
    }
    ui_forget_images();
    // The skins of this home only, on the screen.
    vkbd_reset();
    vkbd_set_target(ui_screen());
    vkbd_load();
    test::drainEvents();
    buttons_reset();
    keymap_reset_defaults();
    keyboard_menu_reset_state();
    joystick_menu_reset_state();
    settings_menu_reset_state();
    file_requester_reset();
    scan_slots("");
    clock_set_mhz(CLOCK_DEFAULT_MHZ);
    settings.clock_applied = CLOCK_DEFAULT_MHZ;
    machine_input.fill(0);
    clock_state.pauses.clear();  // opening the screen may have paused
  }
  void TearDown() override {
    EXPECT_FALSE(clock_state.watchdogFired) << "the script did not leave the menu";
    test::drainEvents();
    buttons_reset();  // no key left down for the tests that follow
    ticks_set_source(nullptr);
    ui_forget_images();
  }

  // The keys tapped in turn, after one the handheld lacks: each menu starts by
  // waiting for release, which reads one event.
  static void pushScript(const Keys& keys) {
    test::tapKeys({K_NONE});
    for (SDLKey key : keys) test::tapKeys({key});
  }
  static void runKeyboardMenu(const Keys& keys) {
    pushScript(keys);
    keyboard_menu();
  }
  static void runJoystickMenu(const Keys& keys) {
    pushScript(keys);
    joystick_menu();
  }
  static bool liveTablesAreDefault() { return std::memcmp(keymap, keymap_default, sizeof keymap) == 0; }

  test::FrontEndHome home;
};

// ---------------------------------------------------------------- keyboard

TEST_F(KeyboardMenuTest, KeyRowsStepThroughEveryCodeOfTheShownTable) {
  struct Case {
    KeymapLayer layer;
    int entry;
    int input;
    int32_t start;
    Keys keys;
    int32_t expected;
  };
  const Case cases[] = {
      {KEYMAP_NORMAL, ROW_UP, INPUT_UP, C_AUTOFIREB, {K_RIGHT}, KEY_SHIFT_R},
      {KEYMAP_NORMAL, ROW_UP, INPUT_UP, KEY_SHIFT_R, {K_LEFT}, C_AUTOFIREB},
      {KEYMAP_NORMAL, ROW_RIGHT, INPUT_RIGHT, KEY_NONE, {K_RIGHT, K_RIGHT}, 1},  // no repeat rule here
      {KEYMAP_NORMAL, ROW_A, INPUT_A, 0, {K_LEFT}, KEY_NONE},
      {KEYMAP_NORMAL, ROW_B, INPUT_B, 4, {K_A, K_B}, 4},  // A and B step by nothing
      {KEYMAP_L, ROW_JOY_RIGHT, INPUT_JOY_RIGHT, 0, {K_RIGHT}, 1},
      {KEYMAP_R, ROW_Y, INPUT_Y, 14, {K_LEFT, K_LEFT}, 12},
      {KEYMAP_R, ROW_JOY_FIRE, INPUT_JOY_FIRE, 4, {K_RIGHT}, 5},
      // A shift button of the standard table keeps its role in the others.
      {KEYMAP_L, ROW_LTRIGGER, INPUT_LTRIGGER, KEY_SHIFT_L, {K_RIGHT}, KEY_SHIFT_L},
  };
  for (const Case& c : cases) {
    keymap_reset_defaults();
    keymap[c.layer][c.input] = c.start;
    keyboard_menu_layer = c.layer;
    keyboard_menu_item = c.entry;
    runKeyboardMenu(c.keys + Keys{K_SELECT});
    const std::string what =
        std::string(HANDHELD_INPUT_NAMES[c.input]) + " in table " + std::to_string(c.layer);
    EXPECT_EQ(keymap[c.layer][c.input], c.expected) << what;
    // The other tables keep their entry, unless the standard one made the input a shift button.
    const bool shift = c.layer == KEYMAP_NORMAL && (c.expected == KEY_SHIFT_L || c.expected == KEY_SHIFT_R);
    for (int other = 0; other < KEYMAP_LAYERS; ++other) {
      if (other == c.layer) continue;
      EXPECT_EQ(keymap[other][c.input], shift ? c.expected : keymap_default[other][c.input]) << what;
    }
    EXPECT_EQ(keyboard_menu_item, c.entry);
  }
}

TEST_F(KeyboardMenuTest, HighlightAndShownTableCycle) {
  struct Case {
    KeymapLayer layer;
    int entry;
    Keys keys;
    KeymapLayer expected_layer;
    int expected_entry;
  };
  const Case cases[] = {
      {KEYMAP_NORMAL, LOAD_KEYBOARD, {K_RTRIGGER}, KEYMAP_L, LOAD_KEYBOARD},
      {KEYMAP_L, LOAD_KEYBOARD, {K_RTRIGGER}, KEYMAP_R, LOAD_KEYBOARD},
      {KEYMAP_R, LOAD_KEYBOARD, {K_RTRIGGER}, KEYMAP_NORMAL, LOAD_KEYBOARD},
      {KEYMAP_NORMAL, LOAD_KEYBOARD, {K_LTRIGGER}, KEYMAP_R, LOAD_KEYBOARD},
      {KEYMAP_R, LOAD_KEYBOARD, {K_LTRIGGER, K_LTRIGGER}, KEYMAP_NORMAL, LOAD_KEYBOARD},
      {KEYMAP_NORMAL, MAPPING, {K_RIGHT}, KEYMAP_L, MAPPING},
      {KEYMAP_NORMAL, MAPPING, {K_LEFT}, KEYMAP_R, MAPPING},
      {KEYMAP_L, MAPPING, {K_B}, KEYMAP_NORMAL, MAPPING},
      {KEYMAP_NORMAL, SKIN, {K_UP}, KEYMAP_NORMAL, BACK_KEYBOARD},
      {KEYMAP_NORMAL, BACK_KEYBOARD, {K_DOWN, K_DOWN}, KEYMAP_NORMAL, MAPPING},
  };
  for (const Case& c : cases) {
    keyboard_menu_layer = c.layer;
    keyboard_menu_item = c.entry;
    runKeyboardMenu(c.keys + Keys{K_Y});
    EXPECT_EQ(keyboard_menu_layer, c.expected_layer) << "from entry " << c.entry << ", table " << c.layer;
    EXPECT_EQ(keyboard_menu_item, c.expected_entry) << "from entry " << c.entry << ", table " << c.layer;
  }
  EXPECT_TRUE(liveTablesAreDefault());
}

TEST_F(KeyboardMenuTest, YKeepsTheLiveTablesAndBackToMenuAppliesThem) {
  keyboard_menu_item = ROW_UP;
  runKeyboardMenu({K_RIGHT, K_DOWN, K_RIGHT, K_Y});
  EXPECT_TRUE(liveTablesAreDefault());

  keyboard_menu_item = ROW_UP;
  runKeyboardMenu({K_RIGHT, K_DOWN, K_RIGHT, K_UP, K_UP, K_UP, K_UP, K_B});  // up to "Back to Menu"
  EXPECT_EQ(keymap[KEYMAP_NORMAL][INPUT_UP], J1_FIRE1);
  EXPECT_EQ(keymap[KEYMAP_NORMAL][INPUT_DOWN], J1_UP);
}

TEST_F(KeyboardMenuTest, AShiftEntryIsCarriedIntoTheOtherTablesWhenTheTableChanges) {
  keymap[KEYMAP_NORMAL][INPUT_X] = KEY_NONE;
  keyboard_menu_item = ROW_X;
  clock_state.everySleep = true;
  // L MAPPING in the standard table, then RTRIGGER shows the left table; Y
  // then throws it all away.
  runKeyboardMenu({K_LEFT, K_RTRIGGER, K_NONE, K_Y});
  ASSERT_FALSE(clock_state.pauses.empty());
  const Pixels& shown = clock_state.pauses.back();
  EXPECT_TRUE(shows_text(shown, 80, 15, padded("left", 20), COLOUR_GREEN));
  EXPECT_TRUE(shows_text(shown, 80, key_row_y(ROW_X), padded("L MAPPING", 12), COLOUR_SELECTED));
  EXPECT_EQ(keyboard_menu_layer, KEYMAP_L);
  EXPECT_EQ(keymap[KEYMAP_NORMAL][INPUT_X], KEY_NONE);
  EXPECT_EQ(keymap[KEYMAP_L][INPUT_X], C_LOAD);
}

TEST_F(KeyboardMenuTest, DrawsTheKeyTextsOfTheShownTable) {
  keymap[KEYMAP_NORMAL][INPUT_UP] = C_AUTOFIREB;
  keymap[KEYMAP_NORMAL][INPUT_DOWN] = KEY_SHIFT_R;
  keymap[KEYMAP_NORMAL][INPUT_LEFT] = KEY_SHIFT_L;
  keymap[KEYMAP_NORMAL][INPUT_RIGHT] = KEY_NONE;
  keymap[KEYMAP_NORMAL][INPUT_B] = 40;  // no table names it
  keymap[KEYMAP_R][INPUT_UP] = C_INCFIRE;
  keyboard_menu_item = ROW_DOWN;
  keyboard_menu_draw();
  Pixels picture = copy_screen();
  EXPECT_TRUE(shows_text(picture, 10, key_row_y(ROW_UP), "Up       :", COLOUR_ITEM));
  EXPECT_TRUE(shows_text(picture, 80, key_row_y(ROW_UP), padded("C_AUTOFIREB", 12), COLOUR_ITEM));
  EXPECT_TRUE(shows_text(picture, 10, key_row_y(ROW_DOWN), "Down     :", COLOUR_SELECTED));
  EXPECT_TRUE(shows_text(picture, 80, key_row_y(ROW_DOWN), padded("R MAPPING", 12), COLOUR_SELECTED));
  EXPECT_TRUE(shows_text(picture, 80, key_row_y(ROW_LEFT), padded("L MAPPING", 12), COLOUR_ITEM));
  EXPECT_TRUE(shows_text(picture, 80, key_row_y(ROW_RIGHT), padded("UNASSIGNED", 12), COLOUR_ITEM));
  EXPECT_TRUE(shows_text(picture, 80, key_row_y(ROW_B), padded("KEY 40", 12), COLOUR_ITEM));
  EXPECT_TRUE(shows_text(picture, 80, key_row_y(ROW_JOY_RIGHT), padded("J1 RIGHT", 12), COLOUR_ITEM));
  EXPECT_TRUE(shows_text(picture, 80, 5, "default", COLOUR_ITEM));
  EXPECT_TRUE(shows_text(picture, 10, 15, "Mapping  :", COLOUR_GREEN));
  EXPECT_TRUE(shows_text(picture, 80, 15, padded("standard", 20), COLOUR_GREEN));
  EXPECT_TRUE(shows_text(picture, 10, 225, "Back to Menu", COLOUR_ITEM));

  keyboard_menu_layer = KEYMAP_R;
  keyboard_menu_item = MAPPING;
  keyboard_menu_draw();
  picture = copy_screen();
  EXPECT_TRUE(shows_text(picture, 80, 15, padded("right", 20), COLOUR_SELECTED));
  EXPECT_TRUE(shows_text(picture, 80, key_row_y(ROW_UP), padded("C_INCFIRE", 12), COLOUR_ITEM));
}

TEST_F(KeyboardMenuTest, SaveWritesTheGameFileAndKeepsTheMenuOpen) {
  keyboard_menu_item = ROW_UP;
  // Up to J1 FIRE1, up through the wrap to "Save Keyboard", save, leave with Y:
  // what was saved is in force all the same.
  runKeyboardMenu({K_RIGHT, K_UP, K_UP, K_UP, K_UP, K_UP, K_UP, K_B, K_Y});
  EXPECT_EQ(keyboard_menu_item, SAVE_KEYBOARD);
  EXPECT_EQ(keymap[KEYMAP_NORMAL][INPUT_UP], J1_FIRE1);
  ASSERT_EQ(clock_state.pauses.size(), 1u);
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 180, 80, "File saved !", COLOUR_YELLOW));
  const std::string saved = read_text("./kbd/default.kbd");
  EXPECT_EQ(saved.substr(0, 5), "UP=4\n") << saved;

  keymap_reset_defaults();
  ASSERT_EQ(load_keyboard_file("./kbd/default.kbd"), 0);
  EXPECT_EQ(keymap[KEYMAP_NORMAL][INPUT_UP], J1_FIRE1);

  std::filesystem::remove_all("./kbd");
  clock_state.pauses.clear();
  runKeyboardMenu({K_A, K_Y});
  ASSERT_EQ(clock_state.pauses.size(), 1u);
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 180, 80, "Can't save file !", COLOUR_RED));
}

TEST_F(KeyboardMenuTest, HotkeysAndResetChangeTheLiveTablesAndTheWorkingCopyFollows) {
  // SELECT after each: a working copy left stale would write the old entries back.
  keymap[KEYMAP_L][INPUT_X] = J1_RIGHT;  // C_LOAD by default
  keymap[KEYMAP_NORMAL][INPUT_UP] = J1_FIRE2;
  keyboard_menu_item = SET_HOTKEYS;
  runKeyboardMenu({K_B, K_SELECT});
  EXPECT_EQ(keymap[KEYMAP_L][INPUT_X], C_LOAD);
  EXPECT_EQ(keymap[KEYMAP_NORMAL][INPUT_UP], J1_FIRE2) << "only the hotkey entries are filled in";
  ASSERT_EQ(clock_state.pauses.size(), 1u);
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 180, 80, "Set Hotkeys !", COLOUR_RED));

  clock_state.pauses.clear();
  keyboard_menu_item = RESET_KEYBOARD;
  runKeyboardMenu({K_RIGHT, K_SELECT});
  EXPECT_TRUE(liveTablesAreDefault());
  ASSERT_EQ(clock_state.pauses.size(), 1u);
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 180, 80, "Reset Keyboard !", COLOUR_RED));
}

TEST_F(KeyboardMenuTest, VirtualKeyboardTypesAConsoleSwitchIntoTheHighlightedRow) {
  make_skin("./graphics/default", 0xFF0000);
  vkbd_change_skin();
  keyboard_menu_item = LOAD_KEYBOARD;
  clock_state.everySleep = true;
  test::tapKeys({K_NONE});
  test::tapKeys({K_START});     // opens it over "Up       :"
  test::tapKeys({K_NONE});      // an idle moment: the panel is on screen
  test::tapKeys({K_X});         // the centre cell's code 9 has no key: nothing changes
  test::tapKeys({K_LTRIGGER});  // the number set
  test::pushKey(K_UP, true);
  test::pushKey(K_LEFT, true);
  test::tapKeys({K_X});  // top-left cell, X: the left difficulty switch
  test::pushKey(K_LEFT, false);
  test::pushKey(K_UP, false);
  test::tapKeys({K_LTRIGGER, K_START, K_SELECT});  // letters again, close, apply
  keyboard_menu();
  EXPECT_EQ(keyboard_menu_item, ROW_UP);
  EXPECT_EQ(keymap[KEYMAP_NORMAL][INPUT_UP], LEFT_DIFFICULTY);
  for (int input = INPUT_RIGHT; input < HANDHELD_INPUT_COUNT; ++input)
    EXPECT_EQ(keymap[KEYMAP_NORMAL][input], keymap_default[KEYMAP_NORMAL][input])
        << HANDHELD_INPUT_NAMES[input];

  // The panel (one red skin here) sits 10 pixels left of and 50 above its
  // place over the game, (170, 90).
  const uint16_t red = uint16_t(ui_map_rgb(COLOUR_RED));
  bool panel = false;
  for (const Pixels& seen : clock_state.pauses) {
    if (pixel(seen, 160, 40) == red) panel = true;
    EXPECT_NE(pixel(seen, 170, 90), red);
  }
  EXPECT_TRUE(panel);
}

TEST_F(KeyboardMenuTest, SkinEntryWrapsThroughTheSkinsAndLoadsTheChoice) {
  make_skin("./graphics/alpha", 0x00FF00);
  make_skin("./graphics/default", 0xFF0000);
  vkbd_reset();
  vkbd_set_target(ui_screen());
  vkbd_load();
  ASSERT_EQ(vkbd_skins.size(), 2u);
  ASSERT_EQ(vkbd_skin_index, 1);  // "default/"
  auto panelColour = [] {
    ui_fill_screen(ui_map_rgb(COLOUR_BLACK));
    vkbd_move(0, 0);
    vkbd_draw(1);
    return pixel(copy_screen(), 170, 90);
  };

  keyboard_menu_item = SKIN;
  runKeyboardMenu({K_RIGHT, K_Y});  // from the last to the first; Y does not undo it
  EXPECT_EQ(vkbd_skin_index, 0);
  EXPECT_EQ(panelColour(), uint16_t(ui_map_rgb(COLOUR_GREEN)));
  keyboard_menu_draw();
  EXPECT_TRUE(shows_text(copy_screen(), 80, 5, "alpha", COLOUR_SELECTED));

  runKeyboardMenu({K_LEFT, K_A, K_B, K_SELECT});  // back from the first to the last, and on
  EXPECT_EQ(vkbd_skin_index, 1);
  EXPECT_EQ(panelColour(), uint16_t(ui_map_rgb(COLOUR_RED)));
  EXPECT_TRUE(liveTablesAreDefault());
}

TEST_F(KeyboardMenuTest, LoadReadsAMappingThroughTheRequester) {
  write_text("./kbd/mine.kbd", "UP=12\nL_X=5\n");
  std::filesystem::create_symlink("./nowhere.kbd", "./kbd/broken.kbd");
  // The requester lists "..", "broken.kbd", "mine.kbd". After a load the
  // standard table is shown, filled from the live tables.
  keyboard_menu_layer = KEYMAP_R;
  keyboard_menu_item = LOAD_KEYBOARD;
  runKeyboardMenu({K_B, K_DOWN, K_DOWN, K_B, K_SELECT});
  EXPECT_EQ(keyboard_menu_layer, KEYMAP_NORMAL);
  EXPECT_EQ(keymap[KEYMAP_NORMAL][INPUT_UP], CONSOLE_RESET);
  EXPECT_EQ(keymap[KEYMAP_L][INPUT_X], J1_FIRE2);
  ASSERT_EQ(clock_state.pauses.size(), 1u);
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 180, 80, "File loaded !", COLOUR_YELLOW));

  clock_state.pauses.clear();
  file_requester_reset();
  keymap[KEYMAP_NORMAL][INPUT_DOWN] = J2_DOWN;
  runKeyboardMenu({K_B, K_DOWN, K_B, K_SELECT});  // the file behind the name is missing
  ASSERT_EQ(clock_state.pauses.size(), 1u);
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 180, 80, "Can't load file !", COLOUR_RED));
  EXPECT_EQ(keymap[KEYMAP_NORMAL][INPUT_DOWN], J2_DOWN);
  EXPECT_EQ(keymap[KEYMAP_NORMAL][INPUT_UP], CONSOLE_RESET);
}

// ---------------------------------------------------------------- joystick

TEST_F(KeyboardMenuTest, JoystickValuesStepToggleAndWrap) {
  struct Case {
    const char* what;
    int entry;
    int32_t Settings::*field;
    int32_t start;
    Keys keys;
    int32_t expected;
  };
  const Case cases[] = {
      {"period stops at 19", PERIOD, &Settings::auto_fire_period, 19, {K_RIGHT}, 19},
      {"period stops at 0", PERIOD, &Settings::auto_fire_period, 0, {K_LEFT}, 0},
      {"B steps the period down", PERIOD, &Settings::auto_fire_period, 1, {K_B}, 0},
      {"A steps the period down", PERIOD, &Settings::auto_fire_period, 5, {K_A}, 4},
      {"a repeat after 150 ms is taken", PERIOD, &Settings::auto_fire_period, 5, times(2, K_RIGHT), 7},
      {"a repeat within 150 ms is not", PERIOD, &Settings::auto_fire_period, 5, {K_RIGHT, K_RIGHT}, 6},
      {"player toggles", PLAYER, &Settings::active_joystick, 0, {K_B}, 1},
      {"swap toggles", SWAP, &Settings::swap_analog, 1, {K_RIGHT}, 0},
      {"auto-fire toggles", AUTO_FIRE, &Settings::auto_fire_on, 0, {K_LEFT}, 1},
      {"button toggles", FIRE_BUTTON, &Settings::auto_fire_button, 0, {K_A}, 1},
  };
  for (const Case& c : cases) {
    settings_set_startup_values();
    settings.*c.field = c.start;
    joystick_menu_item = c.entry;
    runJoystickMenu(c.keys + Keys{K_SELECT});
    EXPECT_EQ(settings.*c.field, c.expected) << c.what;
    EXPECT_EQ(joystick_menu_item, c.entry) << c.what;
  }

  settings_set_startup_values();
  joystick_menu_item = PERIOD;
  runJoystickMenu({K_RIGHT, K_UP, K_B, K_UP, K_UP, K_Y});  // period up, player toggled; Y drops both
  EXPECT_EQ(settings.auto_fire_period, 6);
  EXPECT_EQ(settings.active_joystick, 0);
  EXPECT_EQ(joystick_menu_item, PLAYER) << "the second UP came within 150 ms";
}

TEST_F(KeyboardMenuTest, JoystickDrawsEachValueAsTheMenuShowsIt) {
  struct Case {
    int entry;
    int32_t Settings::*field;
    int32_t value;
    std::string text;  // padded to the entry's width
  };
  const Case cases[] = {
      {PLAYER, &Settings::active_joystick, 0, padded("player 1", 10)},
      {PLAYER, &Settings::active_joystick, 1, padded("player 2", 10)},
      {SWAP, &Settings::swap_analog, 1, "yes "},
      {PERIOD, &Settings::auto_fire_period, 0, padded("1", 7)},
      {PERIOD, &Settings::auto_fire_period, 19, padded("20", 7)},
      {AUTO_FIRE, &Settings::auto_fire_on, 0, "no  "},
      {FIRE_BUTTON, &Settings::auto_fire_button, 0, "1   "},
      {FIRE_BUTTON, &Settings::auto_fire_button, 1, "2   "},
  };
  for (const Case& c : cases) {
    settings_set_startup_values();
    settings.*c.field = c.value;
    joystick_menu_item = c.entry;
    joystick_menu_draw();
    EXPECT_TRUE(shows_text(copy_screen(), 140, 5 + 10 * c.entry, c.text, COLOUR_SELECTED))
        << "'" << c.text << "'";
    joystick_menu_item = BACK_JOYSTICK;
    joystick_menu_draw();
    EXPECT_TRUE(shows_text(copy_screen(), 140, 5 + 10 * c.entry, c.text, COLOUR_ITEM))
        << "'" << c.text << "'";
  }
  const Pixels picture = copy_screen();
  EXPECT_TRUE(shows_text(picture, 10, 105, "Back to Menu", COLOUR_SELECTED));
  EXPECT_TRUE(shows_text(picture, 10, 65, "Load joystick", COLOUR_ITEM));
}

TEST_F(KeyboardMenuTest, JoystickAutoFireChangesLetTheHeldFireButtonGo) {
  struct Case {
    int entry;
    int32_t expected_mode;
    int32_t expected_button;
  };
  const Case cases[] = {{AUTO_FIRE, 0, 0}, {FIRE_BUTTON, 1, 1}};
  for (const Case& c : cases) {
    settings_set_startup_values();
    settings.auto_fire_on = 1;
    settings.auto_fire_holding = 1;
    machine_input.fill(0);
    machine_input[J1_FIRE1] = 1;
    joystick_menu_item = c.entry;
    runJoystickMenu({K_RIGHT, K_SELECT});
    EXPECT_EQ(settings.auto_fire_on, c.expected_mode) << "entry " << c.entry;
    EXPECT_EQ(settings.auto_fire_button, c.expected_button) << "entry " << c.entry;
    EXPECT_EQ(settings.auto_fire_holding, 0) << "entry " << c.entry;
    EXPECT_EQ(machine_input[J1_FIRE1], 0) << "entry " << c.entry;
  }
}

TEST_F(KeyboardMenuTest, JoystickSaveKeepsTheMenuOpenAndResetRefillsTheWorkingCopy) {
  joystick_menu_item = PERIOD;
  // Period 7 (shown 8), down to "Save joystick", save, leave with Y.
  runJoystickMenu(Keys{K_RIGHT} + times(4, K_DOWN) + Keys{K_B, K_Y});
  EXPECT_EQ(joystick_menu_item, SAVE_JOYSTICK);
  EXPECT_EQ(settings.auto_fire_period, 7);
  ASSERT_EQ(clock_state.pauses.size(), 1u);
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 180, 80, "File saved !", COLOUR_YELLOW));
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 140, 25, padded("8", 7), COLOUR_ITEM));
  const std::string saved = read_text("./joy/default.joy");
  EXPECT_NE(saved.find("atari_auto_fire_period=7\n"), std::string::npos) << saved;

  settings.auto_fire_period = 0;
  ASSERT_EQ(load_joystick_file("./joy/default.joy"), 0);
  EXPECT_EQ(settings.auto_fire_period, 7);

  // SELECT after the reset: a working copy left stale would write the old values back.
  clock_state.pauses.clear();
  settings.active_joystick = 1;
  settings.swap_analog = 1;
  joystick_menu_item = RESET_JOYSTICK;
  runJoystickMenu({K_LEFT, K_SELECT});
  EXPECT_EQ(settings.auto_fire_period, 10);
  EXPECT_EQ(settings.active_joystick, 0);
  EXPECT_EQ(settings.swap_analog, 0);
  ASSERT_EQ(clock_state.pauses.size(), 1u);
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 180, 80, "Reset joystick !", COLOUR_RED));
}

TEST_F(KeyboardMenuTest, JoystickRTriggerResetsTheOtherSettingsAndKeepsTheJoystickValues) {
  settings.sound_on = 0;
  settings.speed_limit_fps = 10;
  settings.keyboard_see_through = 0;
  settings.cpu_clock_mhz = 300;
  clock_set_mhz(300);
  settings.clock_applied = 300;
  settings.active_joystick = 1;
  settings.swap_analog = 1;
  settings.auto_fire_period = 3;
  settings.auto_fire_button = 1;
  joystick_menu_item = AUTO_FIRE;
  runJoystickMenu({K_RIGHT, K_RTRIGGER});  // auto-fire on in the working copy; RTRIGGER leaves
  EXPECT_EQ(settings.sound_on, 1);
  EXPECT_EQ(settings.speed_limit_fps, 60);
  EXPECT_EQ(settings.keyboard_see_through, 1);
  EXPECT_EQ(settings.cpu_clock_mhz, 200);
  EXPECT_EQ(clock_current_mhz(), 200);
  EXPECT_EQ(settings.active_joystick, 1);
  EXPECT_EQ(settings.swap_analog, 1);
  EXPECT_EQ(settings.auto_fire_period, 3);
  EXPECT_EQ(settings.auto_fire_on, 1);
  EXPECT_EQ(settings.auto_fire_button, 1);
  // The settings menu is on screen under the message, as the settings were.
  ASSERT_EQ(clock_state.pauses.size(), 1u);
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 170, 110, "Reset Settings !", COLOUR_RED));
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 10, 5, "Sound enable       :", COLOUR_ITEM));
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 140, 5, "no  ", COLOUR_ITEM));
}

TEST_F(KeyboardMenuTest, JoystickLoadReadsAProfileThroughTheRequester) {
  write_text("./joy/pad.joy", "atari_auto_fire_period=2\npsp_reverse_analog=1\n");
  joystick_menu_item = LOAD_JOYSTICK;
  runJoystickMenu({K_B, K_DOWN, K_B, K_SELECT});  // the requester lists "..", "pad.joy"
  EXPECT_EQ(settings.auto_fire_period, 2);
  EXPECT_EQ(settings.swap_analog, 1);
  ASSERT_EQ(clock_state.pauses.size(), 1u);
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 180, 80, "File loaded !", COLOUR_YELLOW));
}

}  // namespace
