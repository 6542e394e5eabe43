// The player's side of the ports, played through the application with real
// SDL events under the dummy drivers: the device test cartridges read the
// mouse, the keypad keys, the d-pad and the fire keys as games do and leave
// the readings in RAM.
#include "Controllers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "App.h"
#include "Buttons.h"
#include "DeviceCarts.h"
#include "FrontEndHome.h"
#include "Input.h"
#include "Memory.h"
#include "Pointer.h"
#include "Ports.h"
#include "Profiles.h"
#include "Screen.h"
#include "Session.h"
#include "Settings.h"
#include "Ticks.h"
#include "Toolkit.h"

namespace {

using test::CARTS;
using test::RESULT;
using test::VALUES;

void pushMotion(int x, int y, int dx, int dy) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.type = SDL_MOUSEMOTION;
  event.motion.x = uint16_t(x);
  event.motion.y = uint16_t(y);
  event.motion.xrel = int16_t(dx);
  event.motion.yrel = int16_t(dy);
  SDL_PushEvent(&event);
}

// The pointer over a place of the 320x240 screen, in the window that shows it scaled.
void pushAt(int x, int y) {
  const WindowLayout layout = screen_layout();
  const int centre = layout.scale / 2;
  pushMotion(layout.x + x * layout.scale + centre, layout.y + y * layout.scale + centre, 0, 0);
}

void pushButton(uint8_t button, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.type = event.type;
  event.button.button = button;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&event);
}

std::string result() { return reinterpret_cast<const char*>(session().console().memory.base() + RESULT); }
std::vector<uint8_t> values(size_t count) {
  const uint8_t* memory = session().console().memory.base();
  return std::vector<uint8_t>(memory + VALUES, memory + VALUES + count);
}

class ControllersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::FakeClock::install();
    test::drainEvents();
    buttons_reset();
    input_reset_state();
    controllers_reset();
    app_init();
    // The fake clock stands still while the limiter polls it: frames run unpaced.
    session().settings.speed_limit_fps = 0;
  }
  void TearDown() override {
    test::drainEvents();
    controllers_reset();
    buttons_reset();
    input_reset_state();
    ticks_set_source(nullptr);
    screen_close();
    ui_set_screen(nullptr);
  }

  // Loads a test cartridge as a game, and play starts.
  static void play(const std::string& cartridge) {
    ASSERT_EQ(load_game_file((CARTS + "/" + cartridge).c_str()), 1) << cartridge;
    input_start();
    controllers_start();
  }
  static void frames(int count) {
    for (int k = 0; k < count; ++k) ASSERT_TRUE(app_play_frame());
  }

  test::FrontEndHome home;
};

TEST_F(ControllersTest, PaddleFollowsThePointerAcrossTheWindowAndItsButtonIsTheLeftOne) {
  play("paddles.a78");
  frames(3);
  const std::vector<uint8_t> untouched = values(4);
  std::vector<uint8_t> counts;
  for (int x : {0, 160, 319}) {
    pushAt(x, 100);
    frames(3);
    counts.push_back(values(1)[0]);
    const std::vector<uint8_t> now = values(4);
    EXPECT_TRUE(std::equal(now.begin() + 1, now.end(), untouched.begin() + 1))
        << "the other paddles stay where they were";
  }
  EXPECT_GT(counts[0], counts[1] + 40) << "the left edge is the slowest charge";
  EXPECT_GT(counts[1], counts[2] + 40);
  EXPECT_EQ(counts[2], 0) << "the right edge charges at once";

  EXPECT_EQ(values(5)[4], 0xFF) << "no button";
  pushButton(SDL_BUTTON_LEFT, true);
  frames(3);
  EXPECT_EQ(values(5)[4], 0x7F) << "paddle 0's button on SWCHA bit 7";
  pushButton(SDL_BUTTON_LEFT, false);
  pushButton(SDL_BUTTON_RIGHT, true);
  frames(3);
  EXPECT_EQ(values(5)[4], 0xBF) << "the right button: paddle 1's";
  EXPECT_EQ(pointer_mode(), PointerMode::Free) << "paddles take the pointer's place: nothing to hold";
}

TEST_F(ControllersTest, KeypadKeysOfEachPortReachOnlyTheirKeypad) {
  struct Case {
    SDLKey key;
    const char* shown;  // the left port's keypad scan
  };
  const Case cases[] = {
      {SDLK_5, "KEY 5"},         {SDLK_0, "KEY 0"},   {SDLK_MINUS, "KEY *"},
      {SDLK_EQUALS, "KEY #"},    {SDLK_KP1, "KEY 1"}, {SDLK_KP_MULTIPLY, "KEY *"},
      {SDLK_KP_PERIOD, "KEY #"}, {SDLK_s, "KEY -"},  // port 2's 5
  };
  play("keypad.a78");
  frames(10);
  ASSERT_EQ(result(), "KEY -") << "nothing held";
  for (const Case& c : cases) {
    test::pushKey(c.key, true);
    frames(10);
    EXPECT_EQ(result(), c.shown) << SDL_GetKeyName(c.key);
    test::pushKey(c.key, false);
    frames(10);
  }

  // Port 2's keys through the console's own read: its row 4 5 6 driven low,
  // key 5's column is pin 9 (INPT3).
  session().console().ports.setOverride(1, uint8_t(Controller::Keypad));
  session().console().ports.applyChoice(session().console().cartridge.info);
  test::pushKey(SDLK_s, true);
  frames(1);
  session().console().memory.write(0x0281, 0x0F);
  session().console().memory.write(0x0280, 0xFD);
  EXPECT_EQ(session().console().memory.read(0x0B) & 0x80, 0) << "pressed: the column pulled low";
  test::pushKey(SDLK_s, false);
  frames(1);
  session().console().memory.write(0x0280, 0xFD);
  EXPECT_EQ(session().console().memory.read(0x0B) & 0x80, 0x80);
}

TEST_F(ControllersTest, TheVirtualKeyboardTypesAKeypadKeyOnlyWhenAKeypadIsThere) {
  play("keypad.a78");
  EXPECT_FALSE(controllers_type('a'));
  EXPECT_TRUE(controllers_type('7'));
  frames(8);
  EXPECT_EQ(result(), "KEY 7") << "held through a whole scan";
  frames(12);
  EXPECT_EQ(result(), "KEY -") << "and let go after it";
  play("mouse.a78");
  EXPECT_FALSE(controllers_type('7')) << "no keypad: the character is the keyboard's as before";
}

TEST_F(ControllersTest, MouseMotionIsCountedAndThePointerIsHeldOnlyInPlay) {
  play("mouse.a78");
  // SDL's dummy driver has no window to grab the pointer into; the mode is
  // what the window is told.
  EXPECT_EQ(pointer_mode(), PointerMode::Captured);
  frames(3);
  for (int k = 0; k < 10; ++k) {
    pushMotion(100, 100, 2, -1);  // several events in one frame add up
    pushMotion(100, 100, 1, 0);
    frames(1);
  }
  frames(3);
  EXPECT_EQ(values(2), (std::vector<uint8_t>{30, uint8_t(-10)}));
  pushButton(SDL_BUTTON_RIGHT, true);
  frames(3);
  EXPECT_EQ(values(3)[2], 0x02) << "the right button on INPT1";

  controllers_stop();  // the menus open
  EXPECT_EQ(pointer_mode(), PointerMode::Free);
  pushMotion(100, 100, 50, 50);  // moved about in the menus
  test::drainEvents();
  buttons_reset();
  controllers_start();
  frames(3);
  EXPECT_EQ(values(2), (std::vector<uint8_t>{30, uint8_t(-10)})) << "no motion carried into play";
  EXPECT_EQ(pointer_mode(), PointerMode::Captured);

  session().settings.port1_device = int32_t(Controller::Joystick);
  controllers_apply_settings();
  frames(1);
  EXPECT_EQ(pointer_mode(), PointerMode::Free) << "a joystick lets go of the pointer";
}

TEST_F(ControllersTest, LightGunAimsAtThePictureUnderThePointerInTheScaledWindow) {
  struct Case {
    const char* what;
    int width, height;  // the window's size: 0 for the one it opened with
  };
  const Case cases[] = {
      {"the window as opened", 0, 0},
      {"a larger window: the screen scaled and centred on black", 1000, 800},
  };
  play("lightgun.a78");
  EXPECT_EQ(pointer_mode(), PointerMode::Aim);
  frames(3);
  EXPECT_EQ(values(3), (std::vector<uint8_t>{0xFF, 0xFF, 0})) << "never aimed: no hit";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.width) screen_window_resized(c.width, c.height);
    // Screen row 8 is the picture's first.
    pushAt(20, 8 + 120);
    frames(3);
    const std::vector<uint8_t> left = values(3);
    ASSERT_NE(left[1], 0xFF) << result();
    pushAt(160, 8 + 140);
    pushButton(SDL_BUTTON_LEFT, true);
    frames(3);
    const std::vector<uint8_t> right = values(3);
    EXPECT_GT(right[0], left[0]);
    EXPECT_EQ(right[1] - left[1], 20);
    EXPECT_EQ(right[2], 1) << "the button is the trigger";
    pushButton(SDL_BUTTON_LEFT, false);
    pushAt(160, 4);  // over the border above the picture
    frames(3);
    EXPECT_EQ(values(2), (std::vector<uint8_t>{0xFF, 0xFF}));
  }
  const WindowLayout layout = screen_layout();
  ASSERT_GT(layout.x, 0);
  pushMotion(layout.x - 1, layout.y + 130 * layout.scale, 0, 0);  // over the black left of the screen
  frames(3);
  EXPECT_EQ(values(2), (std::vector<uint8_t>{0xFF, 0xFF})) << "not the picture's first column";
}

TEST_F(ControllersTest, MainFireKeyPressesTheButtonSingleButtonProgramsRead) {
  // buttons.a78: the left port in two-button mode, the right one in one-button
  // mode; VALUES: INPT0 INPT1 INPT4 INPT2 INPT3 INPT5.
  struct Case {
    const char* what;
    int player;
    SDLKey key;
    std::vector<uint8_t> want;
  };
  const Case cases[] = {
      {"main fire, two-button: the left button", 0, SDLK_LALT, {0x00, 0x80, 0x80, 0x00, 0x00, 0x80}},
      {"second fire, two-button: the right button", 0, SDLK_LCTRL, {0x80, 0x00, 0x80, 0x00, 0x00, 0x80}},
      {"main fire, one-button: the trigger", 1, SDLK_LALT, {0x00, 0x00, 0x80, 0x00, 0x00, 0x00}},
      {"second fire, one-button: the trigger too", 1, SDLK_LCTRL, {0x00, 0x00, 0x80, 0x00, 0x00, 0x00}},
  };
  play("buttons.a78");
  for (const Case& c : cases) {
    session().settings.active_joystick = c.player;
    test::pushKey(c.key, true);
    frames(3);
    EXPECT_EQ(values(6), c.want) << c.what;
    test::pushKey(c.key, false);
    frames(3);
    EXPECT_EQ(values(6), (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x00, 0x00, 0x80})) << c.what;
  }
}

TEST_F(ControllersTest, DpadSteersAtTheSpeedOfTheSettings) {
  struct Case {
    Controller device;
    int speed;
    int paddle_step, motion_step;  // a frame of right held
  };
  const Case cases[] = {
      {Controller::Paddles, 3, -6, 0}, {Controller::Paddles, 8, -16, 0},
      {Controller::Driving, 1, 0, 1},  // the console's own step a frame
      {Controller::Driving, 4, 0, 4},  {Controller::TrakBall, 2, 0, 2},
      {Controller::StMouse, 5, 0, 5},
  };
  // Ten frames with the key down, and the one in which its release is seen:
  // the input reports a release a frame late.
  constexpr int HELD_FRAMES = 11;
  play("buttons.a78");
  for (const Case& c : cases) {
    SCOPED_TRACE(CONTROLLER_NAMES[int(c.device)]);
    session().settings.dpad_speed = c.speed;
    session().settings.port1_device = int32_t(c.device);
    controllers_apply_settings();
    session().console().ports.state.port[0].input.paddle[0] = 200;
    frames(1);
    const PortState before = session().console().ports.state.port[0];
    test::pushKey(SDLK_RIGHT, true);
    frames(10);
    test::pushKey(SDLK_RIGHT, false);
    frames(2);  // the release, and the frame that takes its last steps
    const PortState& after = session().console().ports.state.port[0];
    EXPECT_EQ(after.input.paddle[0] - before.input.paddle[0], c.paddle_step * HELD_FRAMES);
    EXPECT_EQ(after.motion.x + after.motion.step_x - before.motion.x - before.motion.step_x,
              c.motion_step * HELD_FRAMES);
    session().settings.port1_device = PORT_DEVICE_AUTO;
    controllers_apply_settings();
  }
}

TEST_F(ControllersTest, ShoulderButtonsAreTheSnesPadsLAndRAndOpenNoLayerThen) {
  // The SNES pad's bits, first bit (B) at the top: B Y Select Start Up Down
  // Left Right A X L R, then four ones; 0 = pressed.
  struct Case {
    const char* what;
    std::vector<SDLKey> keys;  // held together
    const char* shown;
  };
  const Case cases[] = {
      {"L", {SDLK_TAB}, "S=FFDF 0"},
      {"R", {SDLK_BACKSPACE}, "S=FFEF 0"},
      {"L and R together", {SDLK_TAB, SDLK_BACKSPACE}, "S=FFCF 0"},
      {"L and the main fire key: B, no layer's save", {SDLK_TAB, SDLK_LALT}, "S=7FDF 0"},
      {"R and the second fire key: A, no layer's auto-fire", {SDLK_BACKSPACE, SDLK_LCTRL}, "S=FF6F 0"},
  };
  play("pads.a78");  // a SNES pad in the left port
  frames(3);
  ASSERT_EQ(result().substr(0, 8), "S=FFFF 0");
  for (const Case& c : cases) {
    for (SDLKey key : c.keys) {
      test::pushKey(key, true);
      frames(2);
    }
    frames(3);
    EXPECT_EQ(result().substr(0, 8), c.shown) << c.what;
    for (SDLKey key : c.keys) test::pushKey(key, false);
    frames(8);
    EXPECT_EQ(result().substr(0, 8), "S=FFFF 0") << c.what;
  }
  EXPECT_TRUE(test::folderNames("save").empty()) << "no slot saved";
  EXPECT_FALSE(session().settings.auto_fire_on);

  // With a joystick in the port the shoulders are the layers again.
  session().settings.port1_device = int32_t(Controller::Joystick);
  controllers_apply_settings();
  frames(1);
  test::pushKey(SDLK_BACKSPACE, true);
  frames(2);
  test::pushKey(SDLK_LALT, true);
  frames(2);
  EXPECT_TRUE(session().settings.auto_fire_on) << "R and B: auto-fire on";
}

TEST_F(ControllersTest, GameSettingsChooseThePortsDevicesAndOlderFilesLeaveThemToTheCartridge) {
  play("buttons.a78");
  ASSERT_EQ(session().console().ports.device(0), Controller::Joystick);
  session().settings.port1_device = int32_t(Controller::Keypad);
  session().settings.port2_device = int32_t(Controller::Paddles);
  ASSERT_TRUE(save_settings());
  play("mouse.a78");
  EXPECT_EQ(session().console().ports.device(0), Controller::StMouse)
      << "another game, without a settings file";
  play("buttons.a78");
  EXPECT_EQ(session().console().ports.device(0), Controller::Keypad);
  EXPECT_EQ(session().console().ports.device(1), Controller::Paddles);
  EXPECT_EQ(controllers_summary(0), "Port 1: Keypad");
  EXPECT_EQ(controllers_summary(1), "Port 2: Paddles");

  test::writeFile("./set/buttons.set",
                  {'a', 't', 'a', 'r', 'i', '_', 'v', 's', 'y', 'n', 'c', '=', '1', '\n'});
  play("buttons.a78");
  EXPECT_EQ(session().console().ports.device(0), Controller::Joystick)
      << "a file from before the ports' settings";
  EXPECT_EQ(session().console().ports.device(1), Controller::Joystick);
}

}  // namespace
