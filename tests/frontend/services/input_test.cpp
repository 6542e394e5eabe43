// The input step driven by real SDL key events and a fake clock; the menu,
// the virtual keyboard and the slot operations are counting stand-ins.
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "Buttons.h"
#include "Cartridge.h"
#include "Cheats.h"
#include "Input.h"
#include "Memory.h"
#include "Riot.h"
#include "Session.h"
#include "Settings.h"
#include "Slots.h"
#include "TestSupport.h"
#include "Ticks.h"
#include "Video.h"
#include "Vkbd.h"

namespace {

struct HandheldKey {
  SDLKey symbol;
  int code;
};
const HandheldKey KEYS[] = {
    {SDLK_UP, 103},   {SDLK_RIGHT, 106}, {SDLK_DOWN, 108}, {SDLK_LEFT, 105},
    {SDLK_SPACE, 57}, {SDLK_LCTRL, 29},  {SDLK_LALT, 56},  {SDLK_LSHIFT, 42},
    {SDLK_ESCAPE, 1}, {SDLK_RETURN, 28}, {SDLK_TAB, 15},   {SDLK_BACKSPACE, 14},
};

void push_input(int input, bool down) {
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.type = event.type;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = KEYS[input].symbol;
  event.key.keysym.scancode = Uint8(KEYS[input].code);
  ASSERT_EQ(SDL_PushEvent(&event), 0);
}

uint32_t fake_ms = 0;
uint32_t fake_now_ms() { return fake_ms; }
void fake_sleep_ms(uint32_t ms) { fake_ms += ms; }
uint64_t fake_now_us() { return uint64_t(fake_ms) * 1000; }
const TickSource FAKE_TICKS = {fake_now_ms, fake_sleep_ms, fake_now_us};

// What the application was asked to do, carried out here as it would be.
struct Calls {
  int menus = 0;
  int keyboard_reads = 0;
  std::vector<int> loads, saves;
  int resets = 0;
  int clears = 0;
  std::vector<int> typed;  // what the keyboard answers, one per reading, then 0
  MachineInput input_seen_by_menu = {};
};
Calls calls;

// The application's part of a step: the events in the order it takes them.
void carry_out(uint32_t events) {
  if (events & INPUT_EVENT_READ_KEYBOARD) {
    int typed = calls.keyboard_reads < int(calls.typed.size()) ? calls.typed[calls.keyboard_reads] : 0;
    ++calls.keyboard_reads;
    events |= vkbd_take(typed);
  }
  if (events & INPUT_EVENT_CLEAR_DISPLAY) ++calls.clears;
  if (events & INPUT_EVENT_LOAD_SLOT) calls.loads.push_back(session().selected_slot);
  if (events & INPUT_EVENT_SAVE_SLOT) calls.saves.push_back(session().selected_slot);
  if (events & INPUT_EVENT_RESET) ++calls.resets;
  if (events & INPUT_EVENT_MENU) {
    ++calls.menus;
    calls.input_seen_by_menu = session().machine_input;
    input_release_all();
  }
}

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
      ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    if (!SDL_GetVideoSurface()) {
      ASSERT_NE(SDL_SetVideoMode(320, 240, 16, 0), nullptr)
          << SDL_GetError();  // the event queue needs a screen
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    fake_ms = 10000;
    ticks_set_source(&FAKE_TICKS);
    calls = Calls{};
    settings_set_startup_values();
    joystick_reset();
    keymap_reset_defaults();
    buttons_reset();
    input_reset_state();
    session().selected_slot = 0;
    for (SaveSlot& slot : session().slots) slot.used = false;
    session().screenshot_countdown = 0;
  }
  void TearDown() override { ticks_set_source(nullptr); }

  // The start of play: the application forgets the buttons and opens the menu.
  void start_play() {
    input_start();
    carry_out(INPUT_EVENT_MENU);
    ASSERT_EQ(calls.menus, 1);
  }
  // One main-loop input step, 16 ms after the previous one.
  void frame() {
    fake_ms += 16;
    carry_out(input_frame());
  }
  static void hotkey(int code) { carry_out(hotkey_run(code)); }
  static void keyboard_step() { carry_out(vkbd_step()); }
  // A key event and the frames needed to read it.
  void press(int input) {
    push_input(input, true);
    frame();
  }
  void release(int input) {
    push_input(input, false);
    frame();
  }
};

// The built-in mapping, by the names the keyboard file writes (-1 none, -2/-3 shifts).
struct DefaultRow {
  int input;
  const char* normal;
  const char* l;
  const char* r;
};
const DefaultRow DEFAULT_ROWS[] = {
    {INPUT_UP, "J1 UP", "C_PAUSEPLAY", "J1 UP"},
    {INPUT_RIGHT, "J1 RIGHT", "C_FASTFWD", "C_INCFIRE"},
    {INPUT_DOWN, "J1 DOWN", "C_ADVANCE", "J1 DOWN"},
    {INPUT_LEFT, "J1 LEFT", "C_REWIND", "C_DECFIRE"},
    {INPUT_X, "LDIFF", "C_LOAD", "RESET"},
    {INPUT_A, "J1 FIRE2", "C_JOY", "C_AUTOFIREB"},
    {INPUT_B, "J1 FIRE1", "C_SAVE", "C_AUTOFIRE"},
    {INPUT_Y, "RDIFF", "C_FPS", "PAUSE"},
    {INPUT_SELECT, "-1", "-1", "-1"},
    {INPUT_START, "-1", "-1", "-1"},
    {INPUT_LTRIGGER, "-2", "-2", "-2"},
    {INPUT_RTRIGGER, "-3", "-3", "-3"},
    {INPUT_JOY_FIRE, "J1 FIRE1", "J1 FIRE1", "J1 FIRE1"},
    {INPUT_JOY_UP, "J1 UP", "J1 UP", "J1 UP"},
    {INPUT_JOY_RIGHT, "J1 RIGHT", "J1 RIGHT", "J1 RIGHT"},
    {INPUT_JOY_DOWN, "J1 DOWN", "J1 DOWN", "J1 DOWN"},
    {INPUT_JOY_LEFT, "J1 LEFT", "J1 LEFT", "J1 LEFT"},
};

std::string code_name(int32_t code) {
  const char* name = console_key_name(code);
  return name ? name : std::to_string(code);
}

TEST(KeymapTest, DefaultMappingByName) {
  for (const DefaultRow& row : DEFAULT_ROWS) {
    SCOPED_TRACE(HANDHELD_INPUT_NAMES[row.input]);
    EXPECT_EQ(code_name(keymap_default[KEYMAP_NORMAL][row.input]), row.normal);
    EXPECT_EQ(code_name(keymap_default[KEYMAP_L][row.input]), row.l);
    EXPECT_EQ(code_name(keymap_default[KEYMAP_R][row.input]), row.r);
  }
  EXPECT_STREQ(HANDHELD_INPUT_NAMES[INPUT_JOY_LEFT], "JOY_LEFT");
  EXPECT_STREQ(console_key_name(C_SCREEN), "C_SCREEN");
  EXPECT_STREQ(console_key_name(16), "RDIFF");
  EXPECT_EQ(console_key_name(CONSOLE_KEY_COUNT), nullptr);
  EXPECT_EQ(console_key_name(KEY_NONE), nullptr);
}

// The keyboard menu shows every entry it steps through in words, each one
// its own and short enough for the menu's column; the files keep the names.
TEST(KeymapTest, EveryEntryTheMenuOffersReadsAsItsOwnWords) {
  std::vector<std::string> seen;
  for (int32_t code = KEY_SHIFT_R; code < CONSOLE_KEY_COUNT; ++code) {
    SCOPED_TRACE(code);
    const char* label = console_key_label(code);
    ASSERT_NE(label, nullptr);
    const std::string text = label;
    EXPECT_EQ(text.find('_'), std::string::npos) << text;
    EXPECT_NE(text.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << text;
    EXPECT_LE(text.size(), 13u) << text;
    for (const std::string& other : seen) EXPECT_NE(text, other);
    seen.push_back(text);
  }
  EXPECT_STREQ(console_key_label(C_SCREEN), "Screenshot");
  EXPECT_STREQ(console_key_label(CONSOLE_SELECT), "Select switch");
  EXPECT_EQ(console_key_label(CONSOLE_KEY_COUNT), nullptr);
  EXPECT_STREQ(console_key_name(C_SCREEN), "C_SCREEN") << "the files keep the names";
}

TEST(KeymapTest, SetHotkeysRestoresOnlyTheCommands) {
  for (auto& layer : session().keymap)
    for (int32_t& entry : layer) entry = KEY_NONE;
  keymap_set_hotkeys();
  EXPECT_EQ(session().keymap[KEYMAP_L][INPUT_X], C_LOAD);
  EXPECT_EQ(session().keymap[KEYMAP_R][INPUT_RIGHT], C_INCFIRE);
  EXPECT_EQ(session().keymap[KEYMAP_R][INPUT_B], C_AUTOFIRE);
  EXPECT_EQ(session().keymap[KEYMAP_NORMAL][INPUT_B], KEY_NONE) << "a console input is not a hotkey";
  EXPECT_EQ(session().keymap[KEYMAP_R][INPUT_A], C_AUTOFIREB);
  EXPECT_EQ(session().keymap[KEYMAP_NORMAL][INPUT_LTRIGGER], KEY_NONE);
  keymap_reset_defaults();
}

TEST(KeymapTest, VirtualKeyboardCodesPressTheConsoleSwitches) {
  const int pairs[][2] = {{27, 12}, {26, 13}, {25, 14}, {23, 15}, {24, 16},
                          {22, -1}, {28, -1}, {3, -1},  {-1, -1}};
  for (const auto& pair : pairs) EXPECT_EQ(vkbd_char_to_key(pair[0]), pair[1]) << pair[0];
}

TEST_F(InputTest, StartOfPlayForgetsHeldButtonsAndStepsOpenNoMenu) {
  session().machine_input[3] = 1;
  session().input.shift_l = true;
  start_play();
  EXPECT_EQ(session().machine_input, MachineInput{});
  EXPECT_FALSE(session().input.shift_l);
  frame();
  frame();
  EXPECT_EQ(calls.menus, 1) << "a step opens the menu only for SELECT";
}

TEST_F(InputTest, HeldBKeepsFire1AndItsReleaseLandsOneFrameLater) {
  start_play();
  press(INPUT_B);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(session().machine_input[J1_FIRE1], 1) << k;
    frame();
  }
  release(INPUT_B);
  EXPECT_EQ(session().machine_input[J1_FIRE1], 1) << "the release is reported on the next frame";
  frame();
  EXPECT_EQ(session().machine_input[J1_FIRE1], 0);
  EXPECT_EQ(session().machine_input, MachineInput{});
}

TEST_F(InputTest, PressAndReleaseBetweenFramesStillReachTheMachine) {
  start_play();
  push_input(INPUT_A, true);
  push_input(INPUT_A, false);
  frame();
  EXPECT_EQ(session().machine_input[J1_FIRE2], 1);
  frame();
  EXPECT_EQ(session().machine_input[J1_FIRE2], 1) << "the release is seen on this frame";
  frame();
  EXPECT_EQ(session().machine_input[J1_FIRE2], 0);
}

TEST_F(InputTest, ShiftLayersAndTheReleaseUndoesWhatThePressDid) {
  start_play();
  session().selected_slot = 3;
  // L shift + B: the save hotkey, not fire.
  press(INPUT_LTRIGGER);
  EXPECT_TRUE(session().input.shift_l);
  press(INPUT_B);
  EXPECT_EQ(calls.saves, std::vector<int>{3});
  EXPECT_EQ(session().machine_input[J1_FIRE1], 0);
  EXPECT_EQ(session().input.keymap_current[INPUT_B], C_SAVE);
  release(INPUT_LTRIGGER);
  frame();
  EXPECT_FALSE(session().input.shift_l);
  release(INPUT_B);
  frame();
  EXPECT_EQ(session().machine_input, MachineInput{});

  // R shift + X presses the reset switch; letting R go first must still release it.
  press(INPUT_RTRIGGER);
  EXPECT_TRUE(session().input.shift_r);
  EXPECT_FALSE(session().input.shift_l);
  press(INPUT_X);
  EXPECT_EQ(session().machine_input[CONSOLE_RESET], 1);
  release(INPUT_RTRIGGER);
  frame();
  EXPECT_FALSE(session().input.shift_r);
  frame();
  EXPECT_EQ(session().machine_input[LEFT_DIFFICULTY], 1) << "X held without the shift: its normal code";
  EXPECT_EQ(session().machine_input[CONSOLE_RESET], 0) << "and what the shifted X pressed is let go";
  release(INPUT_X);
  frame();
  EXPECT_EQ(session().machine_input[CONSOLE_RESET], 0);
  EXPECT_EQ(session().machine_input[LEFT_DIFFICULTY], 1) << "a slide switch stays where the press moved it";
}

TEST_F(InputTest, ShiftsExcludeEachOther) {
  key_event(INPUT_LTRIGGER, true);
  key_event(INPUT_RTRIGGER, true);
  EXPECT_TRUE(session().input.shift_r);
  EXPECT_FALSE(session().input.shift_l);
  key_event(INPUT_LTRIGGER, true);
  EXPECT_TRUE(session().input.shift_l);
  EXPECT_FALSE(session().input.shift_r);
}

TEST_F(InputTest, PlayerTwoTakesTheJoystickCodesOnly) {
  session().settings.active_joystick = 1;
  for (int code = 0; code < MACHINE_KEY_COUNT; ++code) {
    SCOPED_TRACE(code);
    session().machine_input.fill(0);
    key_apply(code, true);
    int expected = code <= J1_FIRE2 ? code + 6 : code;
    MachineInput want = {};
    want[expected] = 1;
    EXPECT_EQ(session().machine_input, want);
    key_apply(code, false);
    EXPECT_EQ(session().machine_input,
              code == LEFT_DIFFICULTY || code == RIGHT_DIFFICULTY ? want : MachineInput{})
        << "a slide switch stays moved";
  }
  start_play();
  press(INPUT_B);
  EXPECT_EQ(session().machine_input[J2_FIRE1], 1);
  EXPECT_EQ(session().machine_input[J1_FIRE1], 0);
}

TEST_F(InputTest, OutOfRangeCodesDoNothing) {
  for (int code : {-1, -2, -3, -100, 28, 1000}) {
    key_apply(code, true);
    EXPECT_EQ(session().machine_input, MachineInput{}) << code;
  }
  session().keymap[KEYMAP_NORMAL][INPUT_Y] = -7;
  key_event(INPUT_Y, true);
  session().keymap[KEYMAP_NORMAL][INPUT_Y] = 99;
  key_event(INPUT_Y, true);
  key_event(INPUT_Y, false);
  key_event(-1, true);
  key_event(HANDHELD_INPUT_COUNT, true);
  EXPECT_EQ(session().machine_input, MachineInput{});
  EXPECT_FALSE(session().input.shift_l || session().input.shift_r);
}

TEST_F(InputTest, SwappedAnalogDrivesTheJoystickEntries) {
  session().keymap[KEYMAP_NORMAL][INPUT_JOY_UP] = J2_UP;
  session().keymap[KEYMAP_NORMAL][INPUT_UP] = J2_DOWN;
  session().settings.swap_analog = 1;
  key_event(INPUT_UP, true);
  EXPECT_EQ(session().machine_input[J2_UP], 1);
  key_event(INPUT_JOY_UP, true);
  EXPECT_EQ(session().machine_input[J2_DOWN], 1);
  key_event(INPUT_UP, false);
  EXPECT_EQ(session().machine_input[J2_UP], 0);
  key_event(INPUT_JOY_UP, false);
  EXPECT_EQ(session().machine_input, MachineInput{});
}

// The swap exchanges what the two direction pads do in play; a shift layer
// still gives each button its own command, so a swapped arrow under R changes
// the auto-fire period and reaches no joystick input.
TEST_F(InputTest, SwappedArrowsUnderAShiftRunTheLayersCommands) {
  session().settings.swap_analog = 1;
  start_play();
  press(INPUT_RTRIGGER);
  press(INPUT_RIGHT);
  EXPECT_EQ(session().settings.auto_fire_period, 11);
  EXPECT_EQ(session().machine_input, MachineInput{}) << "no arrow leaks into the game";
  release(INPUT_RIGHT);
  frame();
  release(INPUT_RTRIGGER);
  frame();
  press(INPUT_RIGHT);
  EXPECT_EQ(session().machine_input[J1_RIGHT], 1) << "without the shift the swapped arrow is the analog's";
  release(INPUT_RIGHT);
  frame();
  frame();
  EXPECT_EQ(session().machine_input, MachineInput{});
}

TEST_F(InputTest, ToggledSwapStillReleasesWhatWasPressed) {
  session().keymap[KEYMAP_NORMAL][INPUT_JOY_UP] = J2_UP;  // so that the swap shows
  start_play();
  press(INPUT_UP);
  ASSERT_EQ(session().machine_input[J1_UP], 1);
  // L + A toggles the swap while UP stays down.
  press(INPUT_LTRIGGER);
  press(INPUT_A);
  ASSERT_EQ(session().settings.swap_analog, 1);
  release(INPUT_A);
  release(INPUT_LTRIGGER);
  frame();
  frame();
  EXPECT_EQ(session().machine_input[J2_UP], 1) << "UP held now drives the JOY_UP entry";
  EXPECT_EQ(session().machine_input[J1_UP], 0) << "and lets go of what it pressed before the swap";
  release(INPUT_UP);
  frame();
  EXPECT_EQ(session().machine_input, MachineInput{}) << "no direction stays stuck";
}

TEST_F(InputTest, HeldIncreaseHotkeyRepeatsOncePerSecond) {
  start_play();
  press(INPUT_RIGHT);
  EXPECT_EQ(session().machine_input[J1_RIGHT], 1) << "RIGHT alone moves the joystick";
  release(INPUT_RIGHT);
  frame();
  ASSERT_EQ(session().machine_input[J1_RIGHT], 0);

  press(INPUT_RTRIGGER);
  press(INPUT_RIGHT);
  EXPECT_EQ(session().settings.auto_fire_period, 11);
  uint32_t first = fake_ms;
  std::vector<uint32_t> raised_at;
  int32_t last = session().settings.auto_fire_period;
  while (fake_ms - first < 2500) {
    frame();
    if (session().settings.auto_fire_period != last) raised_at.push_back(fake_ms - first);
    last = session().settings.auto_fire_period;
  }
  EXPECT_EQ(session().settings.auto_fire_period, 13);
  ASSERT_EQ(raised_at.size(), 2u);
  // The first frame more than a second later, in 16 ms steps.
  EXPECT_EQ(raised_at[0], 1008u);
  EXPECT_EQ(raised_at[1], 2016u);
  EXPECT_EQ(session().machine_input[J1_RIGHT], 0) << "the shifted RIGHT is no joystick input";
}

// The hotkeys' throttle and the virtual keyboard's timing read the clock,
// not the buttons: a button event already queued stays for the next scan.
TEST_F(InputTest, TimingAHotkeyOrTheKeyboardLeavesTheQueuedEventsAlone) {
  const struct {
    const char* name;
    void (*step)();
  } cases[] = {{"hotkey", [] { key_apply(C_FPS, true); }}, {"keyboard", [] { vkbd_step(); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    input_reset_state();
    buttons_reset();
    push_input(INPUT_A, true);
    c.step();
    SDL_Event event;
    EXPECT_EQ(SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_ALLEVENTS), 1) << "the press is still queued";
    buttons_scan();
    ButtonState reading;
    buttons_read(reading);
    EXPECT_TRUE(reading.mask & BUTTON_A) << "and the scan read it";
    push_input(INPUT_A, false);
    while (SDL_PollEvent(&event)) {
    }
  }
}

TEST_F(InputTest, HotkeyTwiceWithinASecondRunsOnce) {
  // Times near the 32-bit microsecond wrap: the difference must be taken unsigned.
  const uint32_t starts[] = {10000, 4294967 - 300};
  for (uint32_t start : starts) {
    SCOPED_TRACE(start);
    input_reset_state();
    session().settings.show_fps = 0;
    fake_ms = start;
    key_apply(C_FPS, true);
    EXPECT_EQ(session().settings.show_fps, 1);
    key_apply(C_FPS, false);
    fake_ms = start + 600;
    key_apply(C_FPS, true);
    EXPECT_EQ(session().settings.show_fps, 1) << "600 ms later: throttled";
    fake_ms = start + 1001;
    key_apply(C_FPS, true);
    EXPECT_EQ(session().settings.show_fps, 0) << "over a second later";
  }
}

struct HotkeyCase {
  int code;
  void (*prepare)();
  bool (*check)();
  const char* what;
};
const HotkeyCase HOTKEY_CASES[] = {
    {C_FPS, [] { session().settings.show_fps = 0; }, [] { return session().settings.show_fps == 1; },
     "fps on"},
    {C_JOY, [] { session().settings.swap_analog = 1; }, [] { return session().settings.swap_analog == 0; },
     "swap off"},
    {C_RENDER, [] {}, [] { return session().settings.render_mode == 0 && calls.clears == 1; },
     "one render mode"},
    {C_LOAD, [] { session().selected_slot = 2; }, [] { return calls.loads.empty(); }, "empty slot: no load"},
    {C_LOAD,
     [] {
       session().selected_slot = 2;
       session().slots[2].used = true;
     },
     [] { return calls.loads == std::vector<int>{2}; }, "used slot loads"},
    {C_SAVE, [] { session().selected_slot = 4; }, [] { return calls.saves == std::vector<int>{4}; }, "save"},
    {C_RESET, [] {}, [] { return calls.resets == 1 && calls.clears == 1; }, "reset"},
    {C_AUTOFIRE, [] {}, [] { return session().settings.auto_fire_on == 1; }, "auto-fire on"},
    {C_INCFIRE, [] { session().settings.auto_fire_period = 19; },
     [] { return session().settings.auto_fire_period == 19; }, "period stops at 19"},
    {C_INCFIRE, [] { session().settings.auto_fire_period = 4; },
     [] { return session().settings.auto_fire_period == 5; }, "period up"},
    {C_DECFIRE, [] { session().settings.auto_fire_period = 0; },
     [] { return session().settings.auto_fire_period == 0; }, "period stops at 0"},
    {C_DECFIRE, [] { session().settings.auto_fire_period = 4; },
     [] { return session().settings.auto_fire_period == 3; }, "period down"},
    {C_SCREEN, [] {}, [] { return session().screenshot_countdown == 1; }, "screenshot of the frame shown"},
    {C_AUTOFIREB, [] { session().settings.auto_fire_button = 0; },
     [] { return session().settings.auto_fire_button == 1; }, "auto-fire on button 2"},
    {C_AUTOFIREB, [] { session().settings.auto_fire_button = 1; },
     [] { return session().settings.auto_fire_button == 0; }, "and back to button 1"},
};

TEST_F(InputTest, HotkeyCommands) {
  for (const HotkeyCase& c : HOTKEY_CASES) {
    SCOPED_TRACE(c.what);
    calls = Calls{};
    for (SaveSlot& slot : session().slots) slot.used = false;
    c.prepare();
    hotkey(c.code);
    EXPECT_TRUE(c.check());
    EXPECT_EQ(session().machine_input, MachineInput{});
  }
}

TEST_F(InputTest, AutoFireTogglesEveryIntervalAndStartsPressed) {
  start_play();
  ASSERT_EQ(session().settings.auto_fire_period, 10);
  autofire_set_mode(true);
  std::vector<uint32_t> toggles;
  std::vector<int> values;
  uint8_t last = 0;
  uint32_t start = fake_ms;
  while (fake_ms - start < 400) {
    fake_ms += 10;
    input_frame();
    if (session().machine_input[J1_FIRE1] != last) {
      toggles.push_back(fake_ms - start);
      values.push_back(session().machine_input[J1_FIRE1]);
    }
    last = session().machine_input[J1_FIRE1];
  }
  // 90909 us half-cycles, seen by 10 ms steps: the first step past them.
  EXPECT_EQ(toggles, (std::vector<uint32_t>{10, 110, 210, 310}));
  EXPECT_EQ(values, (std::vector<int>{1, 0, 1, 0}));

  fake_ms += 100;
  input_frame();
  ASSERT_EQ(session().machine_input[J1_FIRE1], 1);
  ASSERT_TRUE(session().auto_fire_holding);
  autofire_set_mode(false);
  EXPECT_EQ(session().machine_input[J1_FIRE1], 0) << "switching off lets go at once";
  EXPECT_FALSE(session().auto_fire_holding);
  fake_ms += 500;
  input_frame();
  EXPECT_EQ(session().machine_input[J1_FIRE1], 0);
}

TEST_F(InputTest, AutoFireTargetFollowsButtonAndPlayer) {
  session().settings.active_joystick = 1;
  autofire_set_button(1);
  autofire_set_mode(true);
  buttons_scan();
  EXPECT_EQ(session().machine_input[J2_FIRE2], 1);
  EXPECT_EQ(session().machine_input[J1_FIRE2], 0);
  // Changing the button while it is held lets go of the old one first.
  autofire_set_button(0);
  EXPECT_EQ(session().machine_input[J2_FIRE2], 0);
  EXPECT_FALSE(session().auto_fire_holding);
  fake_ms += 2000;
  buttons_scan();
  EXPECT_EQ(session().machine_input[J2_FIRE1], 1);
}

TEST(AutoFireInterval, PeriodsOutsideTheMenusRangeAreHeldToIt) {
  const int32_t cases[][2] = {{-1, 1000000}, {-50, 1000000}, {0, 1000000},       {10, 90909},
                              {19, 50000},   {20, 50000},    {INT32_MAX, 50000}, {INT32_MIN, 1000000}};
  for (const auto& c : cases) EXPECT_EQ(autofire_interval_us(c[0]), uint32_t(c[1])) << c[0];
}

TEST_F(InputTest, StoredPeriodMinusOneDoesNotDivideByZero) {
  start_play();
  session().settings.auto_fire_period = -1;
  autofire_set_mode(true);
  frame();
  EXPECT_EQ(session().machine_input[J1_FIRE1], 1);
  fake_ms += 999;
  frame();
  EXPECT_EQ(session().machine_input[J1_FIRE1], 0) << "held to period 0: one second";
}

TEST_F(InputTest, SelectOpensTheMenuAndNothingStaysPressed) {
  start_play();
  press(INPUT_UP);
  ASSERT_EQ(session().machine_input[J1_UP], 1);
  session().input.shift_l = true;
  press(INPUT_SELECT);
  EXPECT_EQ(calls.menus, 2);
  EXPECT_EQ(session().machine_input, MachineInput{});
  EXPECT_FALSE(session().input.shift_l);
  release(INPUT_SELECT);
  EXPECT_EQ(calls.menus, 2);
  EXPECT_EQ(session().machine_input[J1_UP], 1) << "still held: set again on the next frame";
}

TEST_F(InputTest, SelectAndStartIgnoreTheirTableEntries) {
  session().keymap[KEYMAP_NORMAL][INPUT_SELECT] = J1_FIRE1;
  session().keymap[KEYMAP_NORMAL][INPUT_START] = J1_FIRE2;
  start_play();
  press(INPUT_SELECT);
  EXPECT_EQ(calls.menus, 2);
  release(INPUT_SELECT);
  press(INPUT_START);
  EXPECT_TRUE(vkbd_is_open());
  EXPECT_EQ(session().machine_input, MachineInput{});
}

TEST_F(InputTest, CheatsAreWrittenOnEveryStepOfPlay) {
  cheats_clear();
  cheat_table()[0].state = CHEAT_ENABLED;
  cheat_table()[0].address = 0x1840;
  cheat_table()[0].value = 0x63;
  session().console().memory.base()[0x1840] = 0;
  start_play();
  frame();
  EXPECT_EQ(session().console().memory.base()[0x1840], 0x63);
  session().console().memory.base()[0x1840] = 0;
  press(INPUT_START);
  frame();
  EXPECT_EQ(session().console().memory.base()[0x1840], 0x63) << "also while the virtual keyboard is open";
  cheats_clear();
}

TEST_F(InputTest, VirtualKeyboardResetSwitchLasts300Ms) {
  start_play();
  press(INPUT_UP);
  press(INPUT_START);
  ASSERT_TRUE(vkbd_is_open());
  EXPECT_EQ(session().machine_input, MachineInput{}) << "opening the keyboard lets go of everything";
  calls.typed = {27};
  calls.keyboard_reads = 0;
  uint32_t pressed_at = 0, released_at = 0;
  for (int k = 0; k < 60 && !released_at; ++k) {
    frame();
    if (!pressed_at && session().machine_input[CONSOLE_RESET]) pressed_at = fake_ms;
    if (pressed_at && !session().machine_input[CONSOLE_RESET]) released_at = fake_ms;
  }
  ASSERT_NE(pressed_at, 0u);
  ASSERT_NE(released_at, 0u);
  EXPECT_GT(released_at - pressed_at, 300u);
  EXPECT_LE(released_at - pressed_at, 316u);
  EXPECT_EQ(session().machine_input[J1_UP], 0) << "the d-pad drives the keyboard, not the joystick";
}

TEST_F(InputTest, VirtualKeyboardIsReadAtMost150MsApartAcrossTheWrap) {
  start_play();
  fake_ms = 4294967 - 100;  // microsecond stamps wrap 100 ms from here
  keyboard_step();
  ASSERT_TRUE(vkbd_is_open());
  int reads = calls.keyboard_reads;
  ASSERT_EQ(reads, 1);
  fake_ms += 140;
  keyboard_step();
  EXPECT_EQ(calls.keyboard_reads, 1) << "140 ms: too soon, even though the stamp wrapped";
  fake_ms += 20;
  keyboard_step();
  EXPECT_EQ(calls.keyboard_reads, 2) << "160 ms after the last reading";
}

TEST_F(InputTest, VirtualKeyboardStartClosesAndSelectOpensTheMenu) {
  start_play();
  calls.typed = {VKBD_START};
  keyboard_step();
  EXPECT_FALSE(vkbd_is_open());
  EXPECT_EQ(calls.menus, 1);

  calls = Calls{};
  calls.typed = {VKBD_NOTHING, VKBD_SELECT};
  fake_ms += 1000;
  keyboard_step();
  EXPECT_TRUE(vkbd_is_open());
  fake_ms += 200;
  session().machine_input[J1_LEFT] = 1;
  keyboard_step();
  EXPECT_FALSE(vkbd_is_open());
  EXPECT_EQ(calls.menus, 1);
  EXPECT_EQ(session().machine_input, MachineInput{});
}

// START closes the keyboard while the player still holds it, perhaps with a
// typing button: play goes on at once, and neither reaches the game (nor
// opens the keyboard again) until it has been let go and pressed anew.
TEST_F(InputTest, ButtonsHeldWhenTheKeyboardClosesWaitForTheirRelease) {
  start_play();
  press(INPUT_START);
  ASSERT_TRUE(vkbd_is_open());
  push_input(INPUT_B, true);  // the default map's P1 Fire 1
  calls.typed = {VKBD_START};
  calls.keyboard_reads = 0;
  fake_ms += 200;
  frame();
  ASSERT_FALSE(vkbd_is_open());
  for (int k = 0; k < 5; ++k) frame();
  EXPECT_FALSE(vkbd_is_open()) << "the START that closed it is still down";
  EXPECT_EQ(session().machine_input[J1_FIRE1], 0) << "B was held from the keyboard";

  release(INPUT_START);
  press(INPUT_UP);
  EXPECT_EQ(session().machine_input[J1_UP], 1) << "a new press plays at once";
  EXPECT_EQ(session().machine_input[J1_FIRE1], 0);
  release(INPUT_B);
  press(INPUT_B);
  EXPECT_EQ(session().machine_input[J1_FIRE1], 1) << "pressed again after its release";
  press(INPUT_START);
  EXPECT_TRUE(vkbd_is_open());
}

TEST_F(InputTest, VirtualKeyboardIgnoresUnknownCodes) {
  start_play();
  calls.typed = {22, 3, 99};
  for (int k = 0; k < 3; ++k) {
    fake_ms += 200;
    keyboard_step();
  }
  EXPECT_EQ(calls.keyboard_reads, 3);
  EXPECT_EQ(session().machine_input, MachineInput{});
  EXPECT_TRUE(vkbd_is_open());
}

TEST_F(InputTest, ReleaseAllAndJoystickReset) {
  session().machine_input.fill(1);
  session().input.shift_r = true;
  input_release_all();
  MachineInput switches_only = {};
  switches_only[LEFT_DIFFICULTY] = switches_only[RIGHT_DIFFICULTY] = 1;
  EXPECT_EQ(session().machine_input, switches_only) << "the difficulty switches keep their positions";
  EXPECT_FALSE(session().input.shift_r);

  session().settings.auto_fire_period = 3;
  session().settings.active_joystick = 1;
  session().settings.auto_fire_on = 1;
  session().auto_fire_holding = 1;
  session().settings.auto_fire_button = 1;
  session().settings.swap_analog = 1;
  joystick_reset();
  EXPECT_EQ(session().settings.auto_fire_period, 10);
  EXPECT_EQ(session().settings.active_joystick, 0);
  EXPECT_EQ(session().settings.auto_fire_on, 0);
  EXPECT_EQ(session().auto_fire_holding, 0);
  EXPECT_EQ(session().settings.auto_fire_button, 0);
  EXPECT_EQ(session().settings.swap_analog, 0);
}

}  // namespace

namespace {

// SWCHB as the running machine's program reads it.
uint8_t swchb_after_a_frame() {
  session().console().runFrame(session().machine_input);
  return session().console().memory.base()[Riot::SWCHB];
}

class SlideSwitchTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    test::Bytes image = test::makeA78(test::makeRom(0xC000, 0xC000, {0x4C, 0x00, 0xC0}));
    ASSERT_TRUE(session().console().cartridge.loadData(image.data(), uint32_t(image.size())));
    session().console().reset();
  }
};

// X and Y are the difficulty switches: one press moves a switch to B (its
// SWCHB bit low) and it stays there after the release, the next press moves
// it back; a reset and the menu leave it where it is.
TEST_F(SlideSwitchTest, OnePressMovesADifficultySwitchAndItStays) {
  struct Case {
    int input;
    uint8_t bit;
  };
  start_play();
  for (const Case& c : {Case{INPUT_X, 0x40}, Case{INPUT_Y, 0x80}}) {
    SCOPED_TRACE(c.input);
    ASSERT_EQ(swchb_after_a_frame() & c.bit, c.bit) << "both switches start at A";
    press(c.input);
    frame();  // held over several frames it still moves once
    frame();
    EXPECT_EQ(swchb_after_a_frame() & c.bit, 0);
    release(c.input);
    frame();
    EXPECT_EQ(swchb_after_a_frame() & c.bit, 0) << "the switch stays at B after the release";
    EXPECT_TRUE(difficulty_is_b(c.input == INPUT_X ? LEFT_DIFFICULTY : RIGHT_DIFFICULTY));
    session().console().reset();
    carry_out(INPUT_EVENT_MENU);  // the menu lets go of everything else
    EXPECT_EQ(swchb_after_a_frame() & c.bit, 0) << "a reset and the menu leave it at B";
    press(c.input);
    release(c.input);
    frame();
    EXPECT_EQ(swchb_after_a_frame() & c.bit, c.bit) << "the next press moves it back to A";
  }
}

// R and B together switch auto-fire on through the R layer's hotkey, and
// fire 1 then beats by itself.
TEST_F(InputTest, TheRLayersAutoFireKeyStartsAutoFire) {
  start_play();
  press(INPUT_RTRIGGER);
  press(INPUT_B);
  EXPECT_EQ(session().settings.auto_fire_on, 1);
  release(INPUT_B);
  release(INPUT_RTRIGGER);
  int changes = 0;
  uint8_t last = session().machine_input[J1_FIRE1];
  for (int k = 0; k < 60; ++k) {
    frame();
    if (session().machine_input[J1_FIRE1] != last) ++changes;
    last = session().machine_input[J1_FIRE1];
  }
  EXPECT_GE(changes, 4) << "fire 1 pressed and let go by itself";
}

}  // namespace
