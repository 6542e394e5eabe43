// The stack of open screens: a step opens a screen by pushing it, the opened
// screen takes the next readings, and the opener hears back once it has left.
// Small screens that write what happens to them into a trace show the order.
#include "Menu.h"

#include <gtest/gtest.h>

#include <string>

#include "Buttons.h"
#include "FrontEndHome.h"
#include "ScreenCopy.h"
#include "Toolkit.h"

namespace {

constexpr SDLKey K_B = SDLK_LALT, K_A = SDLK_LCTRL, K_Y = SDLK_LSHIFT;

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
    ASSERT_TRUE(menu_open(OPENER));
    menu_run_opened();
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
