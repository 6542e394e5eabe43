// The settings menu driven by real key events: every entry's range and wrap
// rule, the working copy applied with SELECT and dropped with Y, the settings
// file saved and loaded, the resets, and the values and messages on screen.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "Buttons.h"
#include "FileRequester.h"
#include "FrontEndHome.h"
#include "Input.h"
#include "MenuClock.h"
#include "Platform.h"
#include "Profiles.h"
#include "RunScreens.h"
#include "ScreenCopy.h"
#include "Session.h"
#include "Settings.h"
#include "SettingsMenu.h"
#include "Slots.h"
#include "Toolkit.h"
#include "Video.h"

namespace {

// The handheld's buttons as the desktop build's keys.
constexpr SDLKey K_UP = SDLK_UP, K_DOWN = SDLK_DOWN, K_LEFT = SDLK_LEFT, K_RIGHT = SDLK_RIGHT;
constexpr SDLKey K_A = SDLK_LCTRL, K_B = SDLK_LALT, K_Y = SDLK_LSHIFT, K_SELECT = SDLK_ESCAPE;
constexpr SDLKey K_RTRIGGER = SDLK_BACKSPACE;
constexpr SDLKey K_NONE = SDLK_F1;  // a key the handheld lacks

using test::Pixels;
const auto copy_screen = test::copyScreen;
const auto restore_screen = test::restoreScreen;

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
      if (picture[size_t(row) * SCREEN_WIDTH + column] != expected[size_t(row) * SCREEN_WIDTH + column])
        return false;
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

// The menu's items as it numbers them on this machine, set up by each test:
// the settings' rows in the table's order, the ones not shown here closed up
// (-1), then the actions.
int SOUND, FPS, LIMITER, SKIP, RENDER, TRANSPARENCY, SWAP, PERIOD, AUTO_FIRE, JOYSTICK, CLOCK, PORT1, PORT2,
    DPAD_SPEED, REGION, LOAD, SAVE, RESET, BACK, ITEM_COUNT;

void number_items() {
  const auto of = [](int32_t Settings::*field) { return settings_menu_item_of(field); };
  SOUND = of(&Settings::sound_on), FPS = of(&Settings::show_fps), LIMITER = of(&Settings::speed_limit_fps);
  SKIP = of(&Settings::skip_frames), RENDER = of(&Settings::render_mode);
  TRANSPARENCY = of(&Settings::keyboard_see_through), SWAP = of(&Settings::swap_analog);
  PERIOD = of(&Settings::auto_fire_period), AUTO_FIRE = of(&Settings::auto_fire_on);
  JOYSTICK = of(&Settings::active_joystick), CLOCK = of(&Settings::cpu_clock_mhz);
  PORT1 = of(&Settings::port1_device), PORT2 = of(&Settings::port2_device);
  DPAD_SPEED = of(&Settings::dpad_speed), REGION = of(&Settings::region);
  LOAD = settings_menu_item_of(SettingsMenuAction::Load),
  SAVE = settings_menu_item_of(SettingsMenuAction::Save);
  RESET = settings_menu_item_of(SettingsMenuAction::Reset),
  BACK = settings_menu_item_of(SettingsMenuAction::Back);
  ITEM_COUNT = BACK + 1;
}

constexpr int32_t KEPT_FOR_TEST = SETTING_KEPT;
constexpr int VALUE_X = 140;                    // every value starts in one column
constexpr int MESSAGE_X = 10, MESSAGE_Y = 220;  // below the last row

// The clock and the render mode (which has one value) mean nothing on a
// desktop: the menu shows them on the handheld only.
bool entry_shown(int entry) { return entry >= 0; }

// The row an item is drawn on while the list fits the screen: the settings'
// rows from the top, the actions right under them, a blank line before "Back".
int row_y(int entry) {
  const int line = entry >= LOAD ? entry + (entry == BACK ? 1 : 0) : entry;
  return 5 + 10 * line;
}

class SettingsMenuTest : public ::testing::Test {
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
    test::drainEvents();
    buttons_reset();
    settings_menu_reset_state();
    number_items();
    file_requester_reset();
    scan_slots("");
    clock_set_mhz(CLOCK_DEFAULT_MHZ);
    session().clock_applied = CLOCK_DEFAULT_MHZ;
    session().machine_input.fill(0);
    clock_state.pauses.clear();  // opening the screen may have paused
  }
  void TearDown() override {
    EXPECT_FALSE(clock_state.watchdogFired) << "the script did not leave the menu";
    test::drainEvents();
    buttons_reset();  // no key left down for the tests that follow
    ticks_set_source(nullptr);
    ui_forget_images();
  }

  // Runs the menu on the keys, each tapped in turn; the script must leave it.
  // The menu starts by waiting for release, which reads one event.
  static void runMenu(const std::vector<SDLKey>& keys) {
    test::tapKeys({K_NONE});
    for (SDLKey key : keys) test::tapKeys({key});
    test::runScreen(settings_menu_open());
  }

  // The menu as drawn now, for the settings in force.
  static Pixels drawnMenu() {
    settings_menu_draw();
    return copy_screen();
  }

  test::FrontEndHome home;
};

TEST_F(SettingsMenuTest, EveryValueStepsWithinItsRange) {
  struct Case {
    const char* what;
    int entry;
    int32_t Settings::*field;
    int32_t start;
    std::vector<SDLKey> keys;
    int32_t expected;
  };
  const Case cases[] = {
      {"limiter stops at 60", LIMITER, &Settings::speed_limit_fps, 60, {K_RIGHT}, 60},
      {"limiter goes from 1 down to no limit", LIMITER, &Settings::speed_limit_fps, 1, {K_LEFT}, 0},
      {"no limit stays at the bottom", LIMITER, &Settings::speed_limit_fps, 0, {K_LEFT}, 0},
      {"A and B step down", LIMITER, &Settings::speed_limit_fps, 60, times(2, K_A) + times(1, K_B), 57},
      {"limiter steps by one", LIMITER, &Settings::speed_limit_fps, 30, times(2, K_RIGHT), 32},
      {"skip stops at 25", SKIP, &Settings::skip_frames, 24, times(3, K_RIGHT), 25},
      {"skip stops at 0", SKIP, &Settings::skip_frames, 1, times(2, K_LEFT), 0},
      {"render mode is forced to normal", RENDER, &Settings::render_mode, 3, {K_RIGHT}, 0},
      {"period stops at 19", PERIOD, &Settings::auto_fire_period, 18, times(2, K_RIGHT), 19},
      {"period stops at 0", PERIOD, &Settings::auto_fire_period, 0, {K_B}, 0},
      {"clock steps by 10", CLOCK, &Settings::cpu_clock_mhz, 200, times(3, K_RIGHT), 230},
      {"clock stops at 200", CLOCK, &Settings::cpu_clock_mhz, 200, {K_LEFT, K_A, K_B}, 200},
      {"clock stops at 430", CLOCK, &Settings::cpu_clock_mhz, 430, {K_RIGHT}, 430},
      {"a clock off the grid is held to 430", CLOCK, &Settings::cpu_clock_mhz, 425, {K_RIGHT}, 430},
      {"sound toggles", SOUND, &Settings::sound_on, 1, {K_B}, 0},
      {"fps display toggles", FPS, &Settings::show_fps, 0, {K_RIGHT}, 1},
      {"transparency toggles", TRANSPARENCY, &Settings::keyboard_see_through, 1, {K_LEFT}, 0},
      {"swap toggles", SWAP, &Settings::swap_analog, 0, {K_A}, 1},
      {"auto-fire toggles", AUTO_FIRE, &Settings::auto_fire_on, 0, {K_RIGHT}, 1},
      {"joystick toggles", JOYSTICK, &Settings::active_joystick, 0, {K_LEFT}, 1},
      {"port 1 steps from Auto to the first device", PORT1, &Settings::port1_device, -1, {K_RIGHT}, 0},
      {"port 2 wraps down from Auto to the last device", PORT2, &Settings::port2_device, -1, {K_LEFT}, 12},
      {"port 1 wraps up from the last device to Auto", PORT1, &Settings::port1_device, 12, {K_RIGHT}, -1},
      {"a port holding no device number steps to Auto", PORT2, &Settings::port2_device, 40, {K_RIGHT}, -1},
      {"d-pad speed stops at 8", DPAD_SPEED, &Settings::dpad_speed, 7, times(2, K_RIGHT), 8},
      {"d-pad speed stops at 1", DPAD_SPEED, &Settings::dpad_speed, 2, times(2, K_LEFT), 1},
      {"region goes auto, NTSC, PAL", REGION, &Settings::region, 0, times(2, K_RIGHT), 2},
      {"region wraps from PAL to auto", REGION, &Settings::region, 2, {K_RIGHT}, 0},
      {"region wraps down to PAL", REGION, &Settings::region, 0, {K_LEFT}, 2},
  };
  for (const Case& c : cases) {
    if (!entry_shown(c.entry)) continue;
    settings_set_startup_values();
    session().clock_applied = clock_current_mhz();
    session().settings.*c.field = c.start;
    settings_menu_item = c.entry;
    runMenu(c.keys + std::vector<SDLKey>{K_SELECT});
    EXPECT_EQ(session().settings.*c.field, c.expected) << c.what;
    EXPECT_EQ(settings_menu_item, c.entry) << c.what;
  }
}

TEST_F(SettingsMenuTest, HighlightWrapsAndEveryTapCounts) {
  struct Case {
    int item;
    std::vector<SDLKey> keys;
    int expected;
  };
  const Case cases[] = {
      {0, {K_UP}, BACK},
      {BACK, {K_DOWN}, 0},
      {5, {K_DOWN, K_DOWN}, 7},          // the second tap comes 100 ms after the first
      {5, times(2, K_DOWN), 7},          // 300 ms after
      {12, {K_DOWN, K_UP, K_DOWN}, 13},  // another combination is taken at once
      // A row not shown here is no item: the highlight goes straight past its place.
      {SKIP, {K_DOWN}, entry_shown(RENDER) ? RENDER : TRANSPARENCY},
      {TRANSPARENCY, {K_UP}, entry_shown(RENDER) ? RENDER : SKIP},
      {JOYSTICK, {K_DOWN}, entry_shown(CLOCK) ? CLOCK : PORT1},
      {PORT1, {K_UP}, entry_shown(CLOCK) ? CLOCK : JOYSTICK},
      {LOAD - 1, {K_DOWN}, LOAD},  // the actions follow the table's last row
      {LOAD, {K_UP}, LOAD - 1},
  };
  for (const Case& c : cases) {
    settings_menu_item = c.item;
    runMenu(c.keys + std::vector<SDLKey>{K_Y});
    EXPECT_EQ(settings_menu_item, c.expected) << "from entry " << c.item;
  }
}

TEST_F(SettingsMenuTest, DrawsEachValueAsTheMenuShowsIt) {
  struct Case {
    int entry;
    int32_t Settings::*field;
    int32_t value;
    std::string text;  // padded to the entry's width
  };
  const Case cases[] = {
      {SOUND, &Settings::sound_on, 0, "no  "},
      {FPS, &Settings::show_fps, 1, "yes "},
      {LIMITER, &Settings::speed_limit_fps, 0, padded("no", 10)},
      {LIMITER, &Settings::speed_limit_fps, 60, padded("60 fps", 10)},
      {SKIP, &Settings::skip_frames, 25, "25  "},
      {RENDER, &Settings::render_mode, 0, padded("normal", 13)},
      {TRANSPARENCY, &Settings::keyboard_see_through, 1, padded("transparent", 13)},
      {TRANSPARENCY, &Settings::keyboard_see_through, 0, padded("opaque", 13)},
      {SWAP, &Settings::swap_analog, 1, "yes "},
      // The number the files keep, not one more.
      {PERIOD, &Settings::auto_fire_period, 0, padded("0", 7)},
      {PERIOD, &Settings::auto_fire_period, 19, padded("19", 7)},
      {AUTO_FIRE, &Settings::auto_fire_on, 1, "yes "},
      {JOYSTICK, &Settings::active_joystick, 0, padded("player 1", 10)},
      {JOYSTICK, &Settings::active_joystick, 1, padded("player 2", 10)},
      {CLOCK, &Settings::cpu_clock_mhz, 430, "430 "},
      {PORT1, &Settings::port1_device, -1, padded("Auto", 13)},
      {PORT1, &Settings::port1_device, 3, padded("Paddles", 13)},
      {PORT2, &Settings::port2_device, 5, padded("2600 joystick", 13)},
      {DPAD_SPEED, &Settings::dpad_speed, 3, "3   "},
      {REGION, &Settings::region, 0, "Auto"},
      {REGION, &Settings::region, 1, "NTSC"},
      {REGION, &Settings::region, 2, "PAL "},
  };
  for (const Case& c : cases) {
    if (!entry_shown(c.entry)) continue;
    settings_set_startup_values();
    session().settings.*c.field = c.value;
    settings_menu_item = c.entry;
    Pixels picture = drawnMenu();
    EXPECT_TRUE(shows_text(picture, VALUE_X, row_y(c.entry), c.text, COLOUR_SELECTED))
        << "'" << c.text << "'";
    settings_menu_item = LOAD;
    picture = drawnMenu();
    EXPECT_TRUE(shows_text(picture, VALUE_X, row_y(c.entry), c.text, COLOUR_ITEM)) << "'" << c.text << "'";
  }
  settings_menu_item = BACK;
  const Pixels picture = drawnMenu();
  EXPECT_TRUE(shows_text(picture, 10, row_y(BACK), "Back to Menu", COLOUR_SELECTED));
  EXPECT_TRUE(shows_text(picture, 10, row_y(JOYSTICK), "Active Joystick    :", COLOUR_ITEM));
  // The clock's row follows the joystick's where it is shown; elsewhere
  // nothing is drawn there, nor where it used to be.
  for (int y : {row_y(JOYSTICK) + 10, 115})
    EXPECT_EQ(shows_text(picture, 10, y, "Clock frequency    :", COLOUR_ITEM),
              entry_shown(CLOCK) && y == row_y(CLOCK))
        << y;
  EXPECT_TRUE(shows_text(picture, 222, 5, "Game: default", COLOUR_WHITE));
}

TEST_F(SettingsMenuTest, SelectAppliesTheWorkingCopyAndYThrowsItAway) {
  // Auto-fire is on and holds its fire button down.
  auto prepare = [] {
    settings_set_startup_values();
    session().clock_applied = CLOCK_DEFAULT_MHZ;
    session().settings.auto_fire_on = 1;
    session().auto_fire_holding = 1;
    session().machine_input[J1_FIRE1] = 1;
    settings_menu_item = LIMITER;
  };
  // Limiter 59; up to sound, off; up (wrapping) to the clock, 210, where it
  // is shown; up to auto-fire, off.
  const bool clock = entry_shown(CLOCK);
  const std::vector<SDLKey> to_auto_fire =
      clock ? times(ITEM_COUNT - CLOCK, K_UP) + std::vector<SDLKey>{K_RIGHT} + times(2, K_UP)
            : times(ITEM_COUNT - AUTO_FIRE, K_UP);
  const std::vector<SDLKey> script = std::vector<SDLKey>{K_LEFT} + times(2, K_UP) + std::vector<SDLKey>{K_B} +
                                     to_auto_fire + std::vector<SDLKey>{K_LEFT};

  prepare();
  const uint32_t programmed = clock_program_count();
  runMenu(script + std::vector<SDLKey>{K_Y});
  EXPECT_EQ(settings_menu_item, AUTO_FIRE);
  EXPECT_EQ(session().settings.sound_on, 1);
  EXPECT_EQ(session().settings.speed_limit_fps, 60);
  EXPECT_EQ(session().settings.cpu_clock_mhz, 200);
  EXPECT_EQ(session().settings.auto_fire_on, 1);
  EXPECT_EQ(session().machine_input[J1_FIRE1], 1);
  EXPECT_EQ(clock_program_count(), programmed);

  prepare();
  runMenu(script + std::vector<SDLKey>{K_SELECT});
  EXPECT_EQ(session().settings.sound_on, 0);
  EXPECT_EQ(session().settings.speed_limit_fps, 59);
  EXPECT_EQ(session().settings.cpu_clock_mhz, clock ? 210 : 200);
  EXPECT_EQ(session().clock_applied, session().settings.cpu_clock_mhz);
  EXPECT_EQ(clock_current_mhz(), session().settings.cpu_clock_mhz);
  EXPECT_EQ(session().settings.auto_fire_on, 0);
  EXPECT_EQ(session().auto_fire_holding, 0) << "switching auto-fire off lets its fire button go";
  EXPECT_EQ(session().machine_input[J1_FIRE1], 0);

  // Leaving again without a change does not reprogram the clock.
  const uint32_t after = clock_program_count();
  runMenu({K_SELECT});
  EXPECT_EQ(clock_program_count(), after);
  clock_set_mhz(CLOCK_DEFAULT_MHZ);
}

TEST_F(SettingsMenuTest, LeavingRestartsTheFrameSkipAtOnce) {
  SDL_Surface* target = SDL_CreateRGBSurface(0, SCREEN_WIDTH, SCREEN_HEIGHT, 16, 0xF800, 0x07E0, 0x001F, 0);
  ASSERT_NE(target, nullptr);
  auto presentShows = [&] {
    SDL_FillRect(target, nullptr, 0xFFFF);
    video_present_frame_on(target);
    return static_cast<const uint16_t*>(target->pixels)[PICTURE_SCREEN_TOP * target->pitch / 2] != 0xFFFF;
  };
  video_reset_state();
  session().settings.speed_limit_fps = 0;
  session().settings.skip_frames = 5;
  EXPECT_TRUE(presentShows());
  EXPECT_FALSE(presentShows());  // the next five are skipped
  runMenu({K_SELECT});
  EXPECT_TRUE(presentShows());
  SDL_FreeSurface(target);
  video_reset_state();
}

TEST_F(SettingsMenuTest, SaveWritesTheGameFileAndKeepsTheMenuOpen) {
  settings_menu_item = LIMITER;
  // 59 fps, then up to "Save settings", save, and leave with Y: what was
  // saved is in force all the same. The message covers no row.
  runMenu(std::vector<SDLKey>{K_LEFT} + times(5, K_UP) + std::vector<SDLKey>{K_B, K_Y});
  ASSERT_EQ(clock_state.pauses.size(), 1u);
  EXPECT_TRUE(shows_text(clock_state.pauses[0], MESSAGE_X, MESSAGE_Y, "File saved !", COLOUR_YELLOW));
  EXPECT_TRUE(shows_text(clock_state.pauses[0], VALUE_X, 25, padded("59 fps", 10), COLOUR_ITEM));
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 10, row_y(SAVE), "Save settings", COLOUR_SELECTED));
  EXPECT_TRUE(shows_text(clock_state.pauses[0], 10, row_y(BACK), "Back to Menu", COLOUR_ITEM));
  EXPECT_EQ(settings_menu_item, SAVE);
  EXPECT_EQ(session().settings.speed_limit_fps, 59);
  const std::string saved = read_text("./set/default.set");
  EXPECT_NE(saved.find("atari_speed_limiter=59\n"), std::string::npos) << saved;

  settings_set_startup_values();
  load_settings_file("./set/default.set");
  EXPECT_EQ(session().settings.speed_limit_fps, 59);

  std::filesystem::remove_all("./set");
  clock_state.pauses.clear();
  runMenu({K_A, K_Y});
  ASSERT_EQ(clock_state.pauses.size(), 1u);
  EXPECT_TRUE(shows_text(clock_state.pauses[0], MESSAGE_X, MESSAGE_Y, "Can't save file !", COLOUR_RED));
}

// With a game loaded, "Save settings" writes each setting where its owner
// column says: the game's own (the region, the ports) in the game's file,
// the player's (the limiter, the sound...) in the file every game shares.
// PAL is picked with RIGHT twice on Region, the limiter taken to 59.
TEST_F(SettingsMenuTest, SaveWritesTheGamesSettingsToItsFileAndThePlayersToTheShared) {
  session().game_name = "spacegame";
  settings_menu_item = LIMITER;
  const std::vector<SDLKey> script = std::vector<SDLKey>{K_LEFT} + times(REGION - LIMITER, K_DOWN) +
                                     times(2, K_RIGHT) + times(SAVE - REGION, K_DOWN) +
                                     std::vector<SDLKey>{K_B, K_Y};
  runMenu(script);
  ASSERT_EQ(clock_state.pauses.size(), 1u);
  EXPECT_TRUE(shows_text(clock_state.pauses[0], MESSAGE_X, MESSAGE_Y, "File saved !", COLOUR_YELLOW));
  EXPECT_TRUE(shows_text(clock_state.pauses[0], VALUE_X, row_y(REGION), "PAL ", COLOUR_ITEM));
  EXPECT_EQ(read_text("./set/spacegame.set"),
            "atari_port1_device=-1\natari_port2_device=-1\natari_region=2\n");
  const std::string shared = read_text("./set/default.set");
  EXPECT_NE(shared.find("atari_speed_limiter=59\n"), std::string::npos) << shared;
  for (const char* key : {"atari_region", "atari_port1_device", "atari_port2_device"})
    EXPECT_EQ(shared.find(key), std::string::npos) << key << " in\n" << shared;

  // As the program reads them: the shared file at start-up, the game's as it loads.
  settings_set_startup_values();
  load_settings_file("./set/default.set");
  EXPECT_EQ(session().settings.speed_limit_fps, 59);
  EXPECT_EQ(session().settings.region, 0);
  load_settings_file("./set/spacegame.set");
  EXPECT_EQ(session().settings.region, 2);
  EXPECT_EQ(session().settings.speed_limit_fps, 59) << "the game's file leaves the player's settings alone";
}

TEST_F(SettingsMenuTest, RTriggerResetsAndLeavesResetEntryResetsAndStays) {
  auto prepare = [] {
    settings_set_startup_values();
    session().settings.sound_on = 0;
    session().settings.speed_limit_fps = 10;
    session().settings.auto_fire_period = 15;
    session().settings.skip_frames = 5;
    session().settings.active_joystick = 1;
    session().settings.cpu_clock_mhz = 300;
    clock_set_mhz(300);
    session().clock_applied = 300;
  };
  auto expectReset = [](const char* how) {
    EXPECT_EQ(session().settings.sound_on, 1) << how;
    EXPECT_EQ(session().settings.speed_limit_fps, 60) << how;
    EXPECT_EQ(session().settings.auto_fire_period, 6) << how;
    EXPECT_EQ(session().settings.cpu_clock_mhz, 200) << how;
    EXPECT_EQ(clock_current_mhz(), 200) << how;
    EXPECT_EQ(session().settings.skip_frames, 5) << how << ": the frame skip is kept";
    EXPECT_EQ(session().settings.active_joystick, 1) << how << ": the joystick choice is kept";
  };

  prepare();
  settings_menu_item = SKIP;
  runMenu({K_RTRIGGER});  // leaves by itself
  expectReset("RTRIGGER");
  ASSERT_EQ(clock_state.pauses.size(), 1u);
  EXPECT_TRUE(shows_text(clock_state.pauses[0], MESSAGE_X, MESSAGE_Y, "Reset Settings !", COLOUR_RED));

  // The entry keeps the menu open, and the working copy follows the reset:
  // leaving with SELECT keeps the reset values.
  prepare();
  settings_menu_item = RESET;
  runMenu({K_B, K_DOWN, K_SELECT});
  expectReset("Reset settings");
  EXPECT_EQ(settings_menu_item, BACK);
}

TEST_F(SettingsMenuTest, LoadReadsAFileThroughTheRequester) {
  write_text("./set/other.set", "atari_speed_limiter=25\npsp_cpu_clock=300\n");
  std::filesystem::create_symlink("./nowhere.set", "./set/broken.set");
  // The requester lists "..", "broken.set", "other.set". A load replaces the
  // record at once and the working copy follows it, so SELECT keeps it.
  settings_menu_item = LOAD;
  runMenu({K_B, K_DOWN, K_DOWN, K_B, K_SELECT});
  EXPECT_EQ(session().settings.speed_limit_fps, 25);
  EXPECT_EQ(session().settings.cpu_clock_mhz, 300);
  EXPECT_EQ(clock_current_mhz(), 300);
  ASSERT_EQ(clock_state.pauses.size(), 1u);
  EXPECT_TRUE(shows_text(clock_state.pauses[0], MESSAGE_X, MESSAGE_Y, "File loaded !", COLOUR_YELLOW));

  clock_state.pauses.clear();
  file_requester_reset();
  runMenu({K_B, K_DOWN, K_B, K_Y});  // the file behind the name is missing
  ASSERT_EQ(clock_state.pauses.size(), 1u);
  EXPECT_TRUE(shows_text(clock_state.pauses[0], MESSAGE_X, MESSAGE_Y, "Can't load file !", COLOUR_RED));

  clock_state.pauses.clear();
  runMenu({K_B, K_Y, K_Y});  // backed out: no message
  EXPECT_TRUE(clock_state.pauses.empty());
  EXPECT_EQ(session().settings.speed_limit_fps, 25);
  clock_set_mhz(CLOCK_DEFAULT_MHZ);
}

// A table of the program's own rows and more, longer than the screen: every
// row appears under its label in the table's order, each kind of row steps
// as its columns say, and the list scrolls to keep the highlight in view.
TEST_F(SettingsMenuTest, EveryRowOfALongerTableAppearsStepsAndScrollsIntoView) {
  int32_t Settings::*const fields[] = {
      &Settings::show_fps,         &Settings::dpad_speed,
      &Settings::port1_device,     &Settings::sound_on,
      &Settings::speed_limit_fps,  &Settings::skip_frames,
      &Settings::render_mode,      &Settings::keyboard_see_through,
      &Settings::swap_analog,      &Settings::auto_fire_period,
      &Settings::active_joystick,  &Settings::cpu_clock_mhz,
      &Settings::port2_device,     &Settings::region,
      &Settings::auto_fire_button, &Settings::volume,
      &Settings::window_scale,     &Settings::full_screen,
  };
  constexpr int ROWS = int(sizeof fields / sizeof fields[0]);
  std::vector<std::string> labels;
  for (int k = 0; k < ROWS; ++k) labels.push_back("Row " + std::to_string(k));
  std::vector<SettingRow> rows;
  for (int k = 0; k < ROWS; ++k) {
    // The first three are one of each kind: a switch, a number in a range, a list of choices.
    SettingRow row = {fields[k],
                      nullptr,
                      0,
                      SettingOwner::Player,
                      0,
                      KEPT_FOR_TEST,
                      KEPT_FOR_TEST,
                      0,
                      1,
                      false,
                      labels[size_t(k)].c_str(),
                      SettingStep::Toggle,
                      1,
                      SettingShown::Number,
                      4};
    if (k == 1) row.min = 1, row.max = 8, row.step = SettingStep::Clamp;
    if (k == 2) row.min = -1, row.max = 2, row.step = SettingStep::Wrap;
    rows.push_back(row);
  }
  session().settings.show_fps = 0;
  session().settings.dpad_speed = 8;
  session().settings.port1_device = 2;
  settings_menu_use_rows(rows.data(), ROWS);
  const int back = settings_menu_item_of(SettingsMenuAction::Back);
  ASSERT_EQ(back, ROWS + 3) << "the actions follow the rows";
  const int lines = back + 2;  // the blank line before "Back to Menu"
  ASSERT_GT(lines, 21) << "longer than the screen";

  struct Case {
    int item;
    SDLKey key;
    int32_t Settings::*field;
    int32_t expected;
  };
  const Case cases[] = {
      {0, K_RIGHT, &Settings::show_fps, 1},    // the switch flips
      {1, K_RIGHT, &Settings::dpad_speed, 8},  // the number stays in its range
      {1, K_LEFT, &Settings::dpad_speed, 7},
      {2, K_RIGHT, &Settings::port1_device, -1},  // the choices wrap round
  };
  for (const Case& c : cases) {
    settings_menu_item = c.item;
    runMenu({c.key, K_SELECT});
    EXPECT_EQ(session().settings.*c.field, c.expected) << labels[size_t(c.item)];
  }

  // Up from the first row to "Back to Menu": the list's end comes into view at
  // the bottom line, its start goes off the top; down again and it is back.
  settings_menu_item = 0;
  runMenu({K_UP, K_Y});
  ASSERT_EQ(settings_menu_item, back);
  Pixels picture = drawnMenu();
  const int first = lines - 21;
  EXPECT_TRUE(shows_text(picture, 10, 5 + 10 * 20, "Back to Menu", COLOUR_SELECTED));
  EXPECT_TRUE(shows_text(picture, 10, 5, labels[size_t(first)], COLOUR_ITEM));
  EXPECT_FALSE(shows_text(picture, 10, 5, labels[0], COLOUR_ITEM));
  EXPECT_TRUE(shows_text(picture, 2, 5, "^", COLOUR_ITEM)) << "a mark: more above";
  EXPECT_FALSE(shows_text(picture, 2, 5 + 10 * 20, "v", COLOUR_ITEM)) << "nothing more below";
  runMenu({K_DOWN, K_Y});
  EXPECT_EQ(settings_menu_item, 0);
  picture = drawnMenu();
  EXPECT_TRUE(shows_text(picture, 10, 5, labels[0], COLOUR_SELECTED));
  for (int k = 1; k < ROWS; ++k)
    EXPECT_TRUE(shows_text(picture, 10, 5 + 10 * k, labels[size_t(k)], COLOUR_ITEM)) << k;
  EXPECT_TRUE(shows_text(picture, 10, 5 + 10 * ROWS, "Load settings", COLOUR_ITEM));
  EXPECT_TRUE(shows_text(picture, 2, 5 + 10 * 20, "v", COLOUR_ITEM)) << "a mark: more below";
  EXPECT_FALSE(shows_text(picture, 2, 5, "^", COLOUR_ITEM));
}

}  // namespace
