// The keyboard menu driven by real key events: the three mapping tables
// edited per button with the shift entries carried across, the skin switch
// and the virtual keyboard, the working tables applied with SELECT and
// dropped with Y, the game's file saved and loaded, the resets, and the
// values and messages on screen.
#include "MenuFixture.h"
#include "Session.h"

namespace {

using KeyboardMenuTest = MenuFixture;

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
      {KEYMAP_NORMAL, ROW_UP, INPUT_UP, C_ADVANCE, {K_RIGHT}, KEY_SHIFT_R},
      {KEYMAP_NORMAL, ROW_UP, INPUT_UP, KEY_SHIFT_R, {K_LEFT}, C_ADVANCE},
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
    session().keymap[c.layer][c.input] = c.start;
    keyboard_menu_layer = c.layer;
    keyboard_menu_item = c.entry;
    runKeyboardMenu(c.keys + Keys{K_SELECT});
    const std::string what =
        std::string(HANDHELD_INPUT_NAMES[c.input]) + " in table " + std::to_string(c.layer);
    EXPECT_EQ(session().keymap[c.layer][c.input], c.expected) << what;
    // The other tables keep their entry, unless the standard one made the input a shift button.
    const bool shift = c.layer == KEYMAP_NORMAL && (c.expected == KEY_SHIFT_L || c.expected == KEY_SHIFT_R);
    for (int other = 0; other < KEYMAP_LAYERS; ++other) {
      if (other == c.layer) continue;
      EXPECT_EQ(session().keymap[other][c.input], shift ? c.expected : keymap_default[other][c.input])
          << what;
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
  EXPECT_EQ(session().keymap[KEYMAP_NORMAL][INPUT_UP], J1_FIRE1);
  EXPECT_EQ(session().keymap[KEYMAP_NORMAL][INPUT_DOWN], J1_UP);
}

TEST_F(KeyboardMenuTest, AShiftEntryIsCarriedIntoTheOtherTablesWhenTheTableChanges) {
  session().keymap[KEYMAP_NORMAL][INPUT_X] = KEY_NONE;
  keyboard_menu_item = ROW_X;
  clock_state.everySleep = true;
  // The L layer in the standard table, then RTRIGGER shows the left table; Y
  // then throws it all away.
  runKeyboardMenu({K_LEFT, K_RTRIGGER, K_NONE, K_Y});
  ASSERT_FALSE(clock_state.pauses.empty());
  const Pixels& shown = clock_state.pauses.back();
  EXPECT_TRUE(shows_text(shown, 80, 15, padded("left", 20), COLOUR_GREEN));
  EXPECT_TRUE(shows_text(shown, 80, key_row_y(ROW_X), padded("L layer", 13), COLOUR_SELECTED));
  EXPECT_EQ(keyboard_menu_layer, KEYMAP_L);
  EXPECT_EQ(session().keymap[KEYMAP_NORMAL][INPUT_X], KEY_NONE);
  EXPECT_EQ(session().keymap[KEYMAP_L][INPUT_X], C_LOAD);
}

TEST_F(KeyboardMenuTest, DrawsTheKeyTextsOfTheShownTable) {
  session().keymap[KEYMAP_NORMAL][INPUT_UP] = C_AUTOFIREB;
  session().keymap[KEYMAP_NORMAL][INPUT_DOWN] = KEY_SHIFT_R;
  session().keymap[KEYMAP_NORMAL][INPUT_LEFT] = KEY_SHIFT_L;
  session().keymap[KEYMAP_NORMAL][INPUT_RIGHT] = KEY_NONE;
  session().keymap[KEYMAP_NORMAL][INPUT_B] = 40;  // no table names it
  session().keymap[KEYMAP_R][INPUT_UP] = C_INCFIRE;
  keyboard_menu_item = ROW_DOWN;
  keyboard_menu_draw();
  Pixels picture = copy_screen();
  EXPECT_TRUE(shows_text(picture, 10, key_row_y(ROW_UP), "Up       :", COLOUR_ITEM));
  EXPECT_TRUE(shows_text(picture, 80, key_row_y(ROW_UP), padded("Auto-fire btn", 13), COLOUR_ITEM));
  EXPECT_TRUE(shows_text(picture, 10, key_row_y(ROW_DOWN), "Down     :", COLOUR_SELECTED));
  EXPECT_TRUE(shows_text(picture, 80, key_row_y(ROW_DOWN), padded("R layer", 13), COLOUR_SELECTED));
  EXPECT_TRUE(shows_text(picture, 80, key_row_y(ROW_LEFT), padded("L layer", 13), COLOUR_ITEM));
  EXPECT_TRUE(shows_text(picture, 80, key_row_y(ROW_RIGHT), padded("none", 13), COLOUR_ITEM));
  EXPECT_TRUE(shows_text(picture, 80, key_row_y(ROW_B), padded("code 40", 13), COLOUR_ITEM));
  EXPECT_TRUE(shows_text(picture, 80, key_row_y(ROW_JOY_RIGHT), padded("P1 Right", 13), COLOUR_ITEM));
  EXPECT_TRUE(shows_text(picture, 80, 5, "default", COLOUR_ITEM));
  EXPECT_TRUE(shows_text(picture, 10, 15, "Mapping  :", COLOUR_GREEN));
  EXPECT_TRUE(shows_text(picture, 80, 15, padded("standard", 20), COLOUR_GREEN));
  EXPECT_TRUE(shows_text(picture, 10, 225, "Back to Menu", COLOUR_ITEM));

  keyboard_menu_layer = KEYMAP_R;
  keyboard_menu_item = MAPPING;
  keyboard_menu_draw();
  picture = copy_screen();
  EXPECT_TRUE(shows_text(picture, 80, 15, padded("right", 20), COLOUR_SELECTED));
  EXPECT_TRUE(shows_text(picture, 80, key_row_y(ROW_UP), padded("Fire faster", 13), COLOUR_ITEM));
}

TEST_F(KeyboardMenuTest, SaveWritesTheGameFileAndKeepsTheMenuOpen) {
  keyboard_menu_item = ROW_UP;
  // Up to J1 FIRE1, up through the wrap to "Save Keyboard", save, leave with Y:
  // what was saved is in force all the same.
  runKeyboardMenu({K_RIGHT, K_UP, K_UP, K_UP, K_UP, K_UP, K_UP, K_B, K_Y});
  EXPECT_EQ(keyboard_menu_item, SAVE_KEYBOARD);
  EXPECT_EQ(session().keymap[KEYMAP_NORMAL][INPUT_UP], J1_FIRE1);
  ASSERT_EQ(clock_state.pauses.size(), 1u);
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 180, 80, "File saved !", COLOUR_YELLOW));
  const std::string saved = read_text("./kbd/default.kbd");
  EXPECT_EQ(saved.substr(0, 5), "UP=4\n") << saved;

  keymap_reset_defaults();
  ASSERT_TRUE(load_keyboard_file("./kbd/default.kbd"));
  EXPECT_EQ(session().keymap[KEYMAP_NORMAL][INPUT_UP], J1_FIRE1);

  std::filesystem::remove_all("./kbd");
  clock_state.pauses.clear();
  runKeyboardMenu({K_A, K_Y});
  ASSERT_EQ(clock_state.pauses.size(), 1u);
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 180, 80, "Can't save file !", COLOUR_RED));
}

TEST_F(KeyboardMenuTest, HotkeysAndResetChangeTheLiveTablesAndTheWorkingCopyFollows) {
  // SELECT after each: a working copy left stale would write the old entries back.
  session().keymap[KEYMAP_L][INPUT_X] = J1_RIGHT;  // C_LOAD by default
  session().keymap[KEYMAP_NORMAL][INPUT_UP] = J1_FIRE2;
  keyboard_menu_item = SET_HOTKEYS;
  runKeyboardMenu({K_B, K_SELECT});
  EXPECT_EQ(session().keymap[KEYMAP_L][INPUT_X], C_LOAD);
  EXPECT_EQ(session().keymap[KEYMAP_NORMAL][INPUT_UP], J1_FIRE2) << "only the hotkey entries are filled in";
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
  test::runScreen(keyboard_menu_open());
  EXPECT_EQ(keyboard_menu_item, ROW_UP);
  EXPECT_EQ(session().keymap[KEYMAP_NORMAL][INPUT_UP], LEFT_DIFFICULTY);
  for (int input = INPUT_RIGHT; input < HANDHELD_INPUT_COUNT; ++input)
    EXPECT_EQ(session().keymap[KEYMAP_NORMAL][input], keymap_default[KEYMAP_NORMAL][input])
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
  EXPECT_EQ(session().keymap[KEYMAP_NORMAL][INPUT_UP], CONSOLE_RESET);
  EXPECT_EQ(session().keymap[KEYMAP_L][INPUT_X], J1_FIRE2);
  ASSERT_EQ(clock_state.pauses.size(), 1u);
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 180, 80, "File loaded !", COLOUR_YELLOW));

  clock_state.pauses.clear();
  file_requester_reset();
  session().keymap[KEYMAP_NORMAL][INPUT_DOWN] = J2_DOWN;
  runKeyboardMenu({K_B, K_DOWN, K_B, K_SELECT});  // the file behind the name is missing
  ASSERT_EQ(clock_state.pauses.size(), 1u);
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 180, 80, "Can't load file !", COLOUR_RED));
  EXPECT_EQ(session().keymap[KEYMAP_NORMAL][INPUT_DOWN], J2_DOWN);
  EXPECT_EQ(session().keymap[KEYMAP_NORMAL][INPUT_UP], CONSOLE_RESET);
}

}  // namespace
