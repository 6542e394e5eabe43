// The stack of open screens: a step opens a screen by pushing it, the opened
// screen takes the next readings, and the opener hears back once it has left.
// Small screens that write what happens to them into a trace show the order.
#include "Menu.h"

#include <gtest/gtest.h>

#include <string>

#include "Buttons.h"
#include "FrontEndHome.h"
#include "RunScreens.h"
#include "ScreenCopy.h"
#include "Toolkit.h"

namespace {

constexpr SDLKey K_B = SDLK_LALT, K_A = SDLK_LCTRL, K_Y = SDLK_LSHIFT, K_X = SDLK_SPACE;

std::string trace;

// What the opener does with B; A always leaves it.
enum class OnB { OpenChild, OpenChildAndLeave };
OnB on_b = OnB::OpenChild;
bool child_result = false;     // set by the child when it leaves with B
bool leave_on_result = false;  // the opener leaves once the child brought a result

void draw_nothing() {}

MenuStep child_step(const ButtonState& state) {
  if (state.mask == BUTTON_B) {
    trace += "child B;";
    child_result = true;
    return MenuStep::Leave;
  }
  if (state.mask == BUTTON_Y) {
    trace += "child Y;";
    return MenuStep::Leave;
  }
  return MenuStep::Stay;
}
void child_leave() { trace += "child leaves;"; }
const MenuScreen CHILD = {MenuReading::Presses, draw_nothing, child_step, child_leave};

MenuStep opener_step(const ButtonState& state) {
  if (state.mask == BUTTON_B) {
    trace += "opener B;";
    menu_open(CHILD);
    return on_b == OnB::OpenChildAndLeave ? MenuStep::Leave : MenuStep::Stay;
  }
  if (state.mask == BUTTON_A) {
    trace += "opener A;";
    return MenuStep::Leave;
  }
  return MenuStep::Stay;
}
void opener_leave() { trace += "opener leaves;"; }
MenuStep opener_resume() {
  trace += child_result ? "opener resumes with result;" : "opener resumes;";
  const bool leave = child_result && leave_on_result;
  child_result = false;
  return leave ? MenuStep::Leave : MenuStep::Stay;
}
const MenuScreen OPENER = {MenuReading::Presses, draw_nothing, opener_step, opener_leave, opener_resume};

// B puts a message up and stays, X puts one up and leaves, A leaves.
void draw_black() { ui_fill_screen(ui_map_rgb(COLOUR_BLACK)); }
MenuStep messenger_step(const ButtonState& state) {
  if (state.mask == BUTTON_B || state.mask == BUTTON_X) {
    trace += state.mask == BUTTON_B ? "B;" : "X;";
    menu_show_message(draw_black, 40, 200, "Saved", COLOUR_YELLOW);
    return state.mask == BUTTON_X ? MenuStep::Leave : MenuStep::Stay;
  }
  if (state.mask == BUTTON_A) {
    trace += "A;";
    return MenuStep::Leave;
  }
  return MenuStep::Stay;
}
void messenger_leave() { trace += "leaves;"; }
const MenuScreen MESSENGER = {MenuReading::Presses, draw_black, messenger_step, messenger_leave};

bool yellow_at(int x, int y, int width) {
  const uint16_t yellow = uint16_t(ui_map_rgb(COLOUR_YELLOW));
  const test::Pixels shown = test::copyScreen();
  for (int row = y; row < y + 10; ++row)
    for (int column = x; column < x + width; ++column)
      if (shown[size_t(row) * SCREEN_WIDTH + column] == yellow) return true;
  return false;
}

class MenuStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::FakeClock::install();
    if (!ui_screen()) {
      ASSERT_EQ(test::openScreen(), 1) << SDL_GetError();
    }
    test::drainEvents();
    buttons_reset();
    quit_forget();
    trace.clear();
    on_b = OnB::OpenChild;
    child_result = false;
    leave_on_result = false;
  }
  void TearDown() override {
    menu_close_above(0);
    EXPECT_EQ(menu_depth(), 0);
    test::drainEvents();
    buttons_reset();
    quit_forget();
    ticks_set_source(nullptr);
  }
  test::FrontEndHome home;

  // The opener on the stack, stepped on the keys until it has left.
  static void runOpener(std::initializer_list<SDLKey> keys) {
    test::tapKeys(keys);
    ASSERT_TRUE(test::runScreen(menu_open(OPENER)));
    EXPECT_EQ(menu_depth(), 0);
  }
};

TEST_F(MenuStackTest, OpenedScreenTakesTheNextReadingsAndTheOpenerHearsBack) {
  struct Case {
    const char* what;
    OnB on_b;
    bool leave_on_result;
    std::initializer_list<SDLKey> keys;
    const char* expected;
  };
  const Case cases[] = {
      {"the child leaves without a result, the opener goes on",
       OnB::OpenChild,
       false,
       {K_B, K_Y, K_A},
       "opener B;child Y;child leaves;opener resumes;opener A;opener leaves;"},
      {"the child's result is read, the opener goes on",
       OnB::OpenChild,
       false,
       {K_B, K_B, K_A},
       "opener B;child B;child leaves;opener resumes with result;opener A;opener leaves;"},
      {"the child's result makes the opener leave at once",
       OnB::OpenChild,
       true,
       {K_B, K_B},
       "opener B;child B;child leaves;opener resumes with result;opener leaves;"},
      {"an opener that left while opening closes after the child, unresumed",
       OnB::OpenChildAndLeave,
       false,
       {K_B, K_Y},
       "opener B;child Y;child leaves;opener leaves;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trace.clear();
    on_b = c.on_b;
    leave_on_result = c.leave_on_result;
    runOpener(c.keys);
    EXPECT_EQ(trace, c.expected);
    test::drainEvents();
    buttons_reset();
  }
}

// Quitting closes every open screen, the top one first, and nothing resumes
// (a resume could open another screen on the way out).
TEST_F(MenuStackTest, QuitClosesEveryScreenTopFirstWithoutResuming) {
  test::tapKeys({K_B});
  ASSERT_TRUE(menu_open(OPENER));
  menu_step_top();  // B opens the child
  ASSERT_EQ(menu_depth(), 2);
  EXPECT_EQ(menu_top(), &CHILD);
  quit_request();
  menu_step_top();  // a pending quit steps nothing
  EXPECT_EQ(menu_depth(), 2);
  menu_close_above(0);
  EXPECT_EQ(menu_depth(), 0);
  EXPECT_EQ(trace, "opener B;child leaves;opener leaves;");
}

// A message is up for one second on the clock and no step is taken
// meanwhile: the press made while it is up is the next reading, not lost.
// A screen that leaves with a message stays up under it for that second.
TEST_F(MenuStackTest, AMessageHoldsTheScreenForASecondAndThePressesMadeMeanwhileCountAfter) {
  struct Case {
    const char* what;
    SDLKey key;
    const char* during;  // the trace while the message is up
    const char* after;
    int depth_during;
  };
  const Case cases[] = {
      {"the screen stays", K_B, "B;", "B;A;leaves;", 1},
      {"the screen leaves with it", K_X, "X;", "X;leaves;", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trace.clear();
    test::tapKeys({c.key, K_A});
    ASSERT_TRUE(menu_open(MESSENGER));
    ASSERT_TRUE(test::passUntil([] { return menu_message() != nullptr; }));
    const uint64_t shown = test::FakeClock::microseconds();
    EXPECT_TRUE(yellow_at(40, 200, 30)) << "drawn at once";
    EXPECT_EQ(menu_message()->text, "Saved");
    while (menu_message() && test::FakeClock::microseconds() - shown < 2000000) {
      EXPECT_EQ(trace, c.during) << "no reading while it is up";
      EXPECT_EQ(menu_depth(), c.depth_during);
      EXPECT_TRUE(menu_busy());
      menu_step_top();
    }
    const uint64_t held = test::FakeClock::microseconds() - shown;
    EXPECT_GE(held, 1000000u);
    EXPECT_LT(held, 1100000u);
    test::runTopScreen();
    EXPECT_EQ(trace, c.after);
    EXPECT_EQ(menu_depth(), 0);
    EXPECT_FALSE(menu_busy());
    test::drainEvents();
    buttons_reset();
  }
}

// A wait for a release takes readings only for it: the screen under it is
// not stepped while a button is held, and its next reading counts at once.
TEST_F(MenuStackTest, AnAwaitedReleaseKeepsTheHeldPressFromTheNextScreen) {
  test::pushKey(K_A, true);  // held from whatever went before
  ASSERT_TRUE(menu_open(MESSENGER));
  menu_await_release();
  for (int pass = 0; pass < 20; ++pass) menu_step_top();
  EXPECT_EQ(trace, "") << "the held A is no press for the screen";
  EXPECT_TRUE(menu_busy());
  test::pushKey(K_A, false);
  test::tapKeys({K_A});
  test::runTopScreen();
  EXPECT_EQ(trace, "A;leaves;");
}

// A screen that waits for presses reads again 100 ms after each reading
// that found none down, and the press counts on the pass that reads it.
TEST_F(MenuStackTest, APressScreenReadsAgainAHundredMillisecondsAfterEachEmptyReading) {
  ASSERT_TRUE(menu_open(CHILD));
  const uint64_t start = test::FakeClock::microseconds();
  for (int pass = 0; pass < 3; ++pass) menu_step_top();
  EXPECT_EQ(test::FakeClock::microseconds() - start, 300000u);
  EXPECT_EQ(trace, "");
  test::tapKeys({K_B});
  menu_step_top();
  EXPECT_EQ(trace, "child B;child leaves;");
  EXPECT_EQ(test::FakeClock::microseconds() - start, 300000u) << "no sleep on a reading that counts";
}

TEST_F(MenuStackTest, AFullStackRefusesAnotherScreen) {
  for (int k = 0; k < MENU_STACK_DEPTH; ++k) ASSERT_TRUE(menu_open(CHILD)) << k;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(menu_open(OPENER));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("too many screens"), std::string::npos);
  EXPECT_EQ(menu_depth(), MENU_STACK_DEPTH);
  EXPECT_EQ(menu_top(), &CHILD);
  menu_close_above(1);
  EXPECT_EQ(menu_depth(), 1);
  menu_close_above(0);
  std::string every_leave;
  for (int k = 0; k < MENU_STACK_DEPTH; ++k) every_leave += "child leaves;";
  EXPECT_EQ(trace, every_leave);
}

}  // namespace
