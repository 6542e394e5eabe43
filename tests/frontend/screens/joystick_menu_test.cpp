// The joystick menu driven by real key events: its fields, the working copy
// applied with SELECT and dropped with Y, the game's file saved and loaded,
// the resets, and the values and messages on screen.
#include "MenuFixture.h"
#include "Session.h"

namespace {

using JoystickMenuTest = MenuFixture;

// ---------------------------------------------------------------- joystick

TEST_F(JoystickMenuTest, ValuesStepToggleAndWrap) {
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
      {"a second tap within 150 ms is taken too",
       PERIOD,
       &Settings::auto_fire_period,
       5,
       {K_RIGHT, K_RIGHT},
       7},
      {"player toggles", PLAYER, &Settings::active_joystick, 0, {K_B}, 1},
      {"swap toggles", SWAP, &Settings::swap_analog, 1, {K_RIGHT}, 0},
      {"auto-fire toggles", AUTO_FIRE, &Settings::auto_fire_on, 0, {K_LEFT}, 1},
      {"button toggles", FIRE_BUTTON, &Settings::auto_fire_button, 0, {K_A}, 1},
  };
  for (const Case& c : cases) {
    settings_set_startup_values();
    session().settings.*c.field = c.start;
    joystick_menu_item = c.entry;
    runJoystickMenu(c.keys + Keys{K_SELECT});
    EXPECT_EQ(session().settings.*c.field, c.expected) << c.what;
    EXPECT_EQ(joystick_menu_item, c.entry) << c.what;
  }

  settings_set_startup_values();
  joystick_menu_item = PERIOD;
  runJoystickMenu({K_RIGHT, K_UP, K_UP, K_B, K_Y});  // period up, player toggled; Y drops both
  EXPECT_EQ(session().settings.auto_fire_period, 6);
  EXPECT_EQ(session().settings.active_joystick, 0);
  EXPECT_EQ(joystick_menu_item, PLAYER) << "both quick UPs count";
}

TEST_F(JoystickMenuTest, DrawsEachValueAsTheMenuShowsIt) {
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
      // The number the joystick file keeps, not one more.
      {PERIOD, &Settings::auto_fire_period, 0, padded("0", 7)},
      {PERIOD, &Settings::auto_fire_period, 19, padded("19", 7)},
      {AUTO_FIRE, &Settings::auto_fire_on, 0, "no  "},
      {FIRE_BUTTON, &Settings::auto_fire_button, 0, "1   "},
      {FIRE_BUTTON, &Settings::auto_fire_button, 1, "2   "},
  };
  for (const Case& c : cases) {
    settings_set_startup_values();
    session().settings.*c.field = c.value;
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

TEST_F(JoystickMenuTest, AutoFireChangesLetTheHeldFireButtonGo) {
  struct Case {
    int entry;
    int32_t expected_mode;
    int32_t expected_button;
  };
  const Case cases[] = {{AUTO_FIRE, 0, 0}, {FIRE_BUTTON, 1, 1}};
  for (const Case& c : cases) {
    settings_set_startup_values();
    session().settings.auto_fire_on = 1;
    session().auto_fire_holding = 1;
    session().machine_input.fill(0);
    session().machine_input[J1_FIRE1] = 1;
    joystick_menu_item = c.entry;
    runJoystickMenu({K_RIGHT, K_SELECT});
    EXPECT_EQ(session().settings.auto_fire_on, c.expected_mode) << "entry " << c.entry;
    EXPECT_EQ(session().settings.auto_fire_button, c.expected_button) << "entry " << c.entry;
    EXPECT_EQ(session().auto_fire_holding, 0) << "entry " << c.entry;
    EXPECT_EQ(session().machine_input[J1_FIRE1], 0) << "entry " << c.entry;
  }
}

TEST_F(JoystickMenuTest, SaveKeepsTheMenuOpenAndResetRefillsTheWorkingCopy) {
  joystick_menu_item = PERIOD;
  // Period 7, shown as the file keeps it; down to "Save joystick", save, leave with Y.
  runJoystickMenu(Keys{K_RIGHT} + times(4, K_DOWN) + Keys{K_B, K_Y});
  EXPECT_EQ(joystick_menu_item, SAVE_JOYSTICK);
  EXPECT_EQ(session().settings.auto_fire_period, 7);
  ASSERT_EQ(clock_state.pauses.size(), 1u);
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 180, 80, "File saved !", COLOUR_YELLOW));
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 140, 25, padded("7", 7), COLOUR_ITEM));
  const std::string saved = read_text("./joy/default.joy");
  EXPECT_NE(saved.find("atari_auto_fire_period=7\n"), std::string::npos) << saved;

  session().settings.auto_fire_period = 0;
  ASSERT_TRUE(load_joystick_file("./joy/default.joy"));
  EXPECT_EQ(session().settings.auto_fire_period, 7);

  // SELECT after the reset: a working copy left stale would write the old values back.
  clock_state.pauses.clear();
  session().settings.active_joystick = 1;
  session().settings.swap_analog = 1;
  joystick_menu_item = RESET_JOYSTICK;
  runJoystickMenu({K_LEFT, K_SELECT});
  EXPECT_EQ(session().settings.auto_fire_period, 10);
  EXPECT_EQ(session().settings.active_joystick, 0);
  EXPECT_EQ(session().settings.swap_analog, 0);
  ASSERT_EQ(clock_state.pauses.size(), 1u);
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 180, 80, "Reset joystick !", COLOUR_RED));
}

TEST_F(JoystickMenuTest, RTriggerResetsTheOtherSettingsAndKeepsTheJoystickValues) {
  session().settings.sound_on = 0;
  session().settings.speed_limit_fps = 10;
  session().settings.keyboard_see_through = 0;
  session().settings.cpu_clock_mhz = 300;
  clock_set_mhz(300);
  session().clock_applied = 300;
  session().settings.active_joystick = 1;
  session().settings.swap_analog = 1;
  session().settings.auto_fire_period = 3;
  session().settings.auto_fire_button = 1;
  joystick_menu_item = AUTO_FIRE;
  runJoystickMenu({K_RIGHT, K_RTRIGGER});  // auto-fire on in the working copy; RTRIGGER leaves
  EXPECT_EQ(session().settings.sound_on, 1);
  EXPECT_EQ(session().settings.speed_limit_fps, 60);
  EXPECT_EQ(session().settings.keyboard_see_through, 1);
  EXPECT_EQ(session().settings.cpu_clock_mhz, 200);
  EXPECT_EQ(clock_current_mhz(), 200);
  EXPECT_EQ(session().settings.active_joystick, 1);
  EXPECT_EQ(session().settings.swap_analog, 1);
  EXPECT_EQ(session().settings.auto_fire_period, 3);
  EXPECT_EQ(session().settings.auto_fire_on, 1);
  EXPECT_EQ(session().settings.auto_fire_button, 1);
  // The settings menu is on screen with the message below its rows, as the settings were.
  ASSERT_EQ(clock_state.pauses.size(), 1u);
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 10, 220, "Reset Settings !", COLOUR_RED));
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 10, 5, "Sound enable       :", COLOUR_ITEM));
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 140, 5, "no  ", COLOUR_ITEM));
}

TEST_F(JoystickMenuTest, LoadReadsAProfileThroughTheRequester) {
  write_text("./joy/pad.joy", "atari_auto_fire_period=2\npsp_reverse_analog=1\n");
  joystick_menu_item = LOAD_JOYSTICK;
  runJoystickMenu({K_B, K_DOWN, K_B, K_SELECT});  // the requester lists "..", "pad.joy"
  EXPECT_EQ(session().settings.auto_fire_period, 2);
  EXPECT_EQ(session().settings.swap_analog, 1);
  ASSERT_EQ(clock_state.pauses.size(), 1u);
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 180, 80, "File loaded !", COLOUR_YELLOW));
}

}  // namespace
