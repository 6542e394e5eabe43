// The desktop's keys during play: the console's switches on keys of their
// own, F2 to F6, reaching the console as its own switches do; a short tap of
// Enter opens the virtual keyboard and the next one closes it, and while it
// is up one line tells which keys work it.
#include <gtest/gtest.h>

#include "Input.h"
#include "KeyCodes.h"
#include "PlayedGame.h"
#include "ScreenCopy.h"
#include "Session.h"

namespace {

// PlayClock's time, and a release of Enter handed over once its time has
// come, as a player lets go while the program waits or plays on: a wait for
// the key to be let go ends instead of waiting for good.
struct ReleasingClock {
  static uint64_t& releaseAt() {
    static uint64_t at = 0;  // 0: no release due
    return at;
  }
  static void due() {
    if (releaseAt() == 0 || test::FakeClock::microseconds() < releaseAt()) return;
    releaseAt() = 0;
    test::pushKey(SDLK_RETURN, false);
  }
  static void sleepMs(uint32_t ms) {
    test::FakeClock::sleepMs(ms);
    due();
  }
  static uint64_t nowUs() {
    due();
    return test::FakeClock::microseconds() += 100;
  }
  static void install() {
    static const TickSource source = {test::FakeClock::nowMs, sleepMs, nowUs};
    ticks_set_source(&source);
  }
};

class DesktopPlayKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::startProgram();
    ReleasingClock::install();
    ASSERT_FALSE(test::playGame("buttons.a78").empty());
    test::playFrames(2);
  }
  void TearDown() override { test::stopProgram(); }

  // Enter held for some frames of play, then let go, as a player's tap is.
  static void tapEnter(int frames_held) {
    test::pushKey(SDLK_RETURN, true);
    ReleasingClock::releaseAt() = test::FakeClock::microseconds() + uint64_t(frames_held) * 16700;
    test::playFrames(frames_held);
    test::playFrames(12);
    ReleasingClock::releaseAt() = 0;
  }
  test::FrontEndHome home;
};

TEST_F(DesktopPlayKeysTest, AShortTapOfEnterOpensTheKeyboardAndTheNextClosesIt) {
  for (int held : {1, 3, 6}) {
    SCOPED_TRACE(held);
    tapEnter(held);
    ASSERT_TRUE(vkbd_is_open()) << "the tap that opened it closed it again";
    // The next tap's press and release reach the keyboard together.
    test::tapKeys({SDLK_RETURN});
    test::playFrames(12);
    EXPECT_FALSE(vkbd_is_open());
    test::playFrames(2);
  }
}

TEST_F(DesktopPlayKeysTest, TheOpenKeyboardNamesItsKeysInOneLine) {
  tapEnter(3);
  ASSERT_TRUE(vkbd_is_open());
  const test::Pixels shown = test::copyScreen();
  // The panel's top is 25 rows down during play: the line sits just over it.
  EXPECT_TRUE(test::showsTextOver(shown, 0, 14, "Space Shift Alt Ctrl:type Tab:123 Bksp:Aa Enter:close",
                                  COLOUR_WHITE));
  test::tapKeys({SDLK_RETURN});
  test::playFrames(12);
}

// What the console is handed for the frame played after each key event.
TEST_F(DesktopPlayKeysTest, TheSwitchKeysReachTheConsoleAsItsSwitches) {
  struct Case {
    SDLKey key;
    int code;
    bool slides;  // a difficulty switch stays where one press moved it
  };
  const Case cases[] = {
      {SDLK_F2, CONSOLE_SELECT, false}, {SDLK_F3, CONSOLE_RESET, false},   {SDLK_F4, CONSOLE_PAUSE, false},
      {SDLK_F5, LEFT_DIFFICULTY, true}, {SDLK_F6, RIGHT_DIFFICULTY, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const uint8_t before = session().machine_input[c.code];
    test::pushKey(c.key, true);
    test::playFrames(1);
    EXPECT_EQ(session().machine_input[c.code], c.slides ? !before : 1) << "held down";
    test::playFrames(3);
    EXPECT_EQ(session().machine_input[c.code], c.slides ? !before : 1) << "still held";
    test::pushKey(c.key, false);
    test::playFrames(1);
    EXPECT_EQ(session().machine_input[c.code], c.slides ? !before : 0) << "let go";
    for (int other = 0; other < MACHINE_KEY_COUNT; ++other)
      if (other != c.code && other != LEFT_DIFFICULTY && other != RIGHT_DIFFICULTY) {
        EXPECT_EQ(session().machine_input[other], 0) << "input " << other;
      }
  }
  // A second press of a difficulty key moves the switch back.
  test::tapKeys({SDLK_F5});
  test::playFrames(2);
  EXPECT_EQ(session().machine_input[LEFT_DIFFICULTY], 0);
  // A switch key given to a button drives only that button.
  desktop_key_set(INPUT_B, SDLK_F2);
  test::pushKey(SDLK_F2, true);
  test::playFrames(1);
  EXPECT_EQ(session().machine_input[CONSOLE_SELECT], 0);
  EXPECT_EQ(session().machine_input[J1_FIRE1], 1);
  test::pushKey(SDLK_F2, false);
  test::playFrames(2);
}

}  // namespace
