// The help viewer: how "./help.txt" is read into lines, how a page is drawn,
// and the scrolling by line and by page driven by real key events.
#include "HelpViewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Buttons.h"
#include "FrontEndHome.h"
#include "KeyCodes.h"
#include "RunScreens.h"
#include "Settings.h"
#include "Toolkit.h"

namespace {

// Time moves only when the code sleeps. A script that fails to leave the
// viewer is ended by SELECT taps after a minute of its time, and fails.
struct WatchdogClock {
  uint64_t now = 1000000;
  uint64_t deadline = 0;
  bool fired = false;
};
WatchdogClock clock_state;

uint32_t clock_now_ms() { return uint32_t(clock_state.now / 1000); }
uint64_t clock_now_us() { return clock_state.now; }
void clock_sleep_ms(uint32_t ms) {
  clock_state.now += uint64_t(ms) * 1000;
  if (clock_state.now > clock_state.deadline) {
    clock_state.fired = true;
    clock_state.deadline = clock_state.now + 1000000;
    test::tapKeys({SDLK_ESCAPE});
  }
}

void write_text(const std::string& path, const std::string& text) {
  test::writeFile(path, test::Bytes(text.begin(), text.end()));
}

std::string numbered_lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

class HelpViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const TickSource source = {clock_now_ms, clock_sleep_ms, clock_now_us};
    clock_state.deadline = clock_state.now + 60000000;
    clock_state.fired = false;
    ticks_set_source(&source);
    settings_set_startup_values();
    if (!ui_screen()) {
      ASSERT_EQ(test::openScreen(), 1) << SDL_GetError();
    }
    ui_forget_images();  // no help.png: the screen shows only the text
    buttons_reset();
    test::drainEvents();
    help_forget();
    ui_fill_screen(0);
  }
  void TearDown() override {
    EXPECT_FALSE(clock_state.fired) << "the script did not leave the viewer";
    test::drainEvents();
    buttons_reset();  // a release left in the queue must not leave a key held for the next test
    help_forget();
    ticks_set_source(nullptr);
  }

  // Opens the viewer on the keys; SELECT leaves at the end. The viewer starts
  // by waiting for a release, which reads one event: a key the handheld lacks.
  static void view(std::initializer_list<SDLKey> keys) {
    test::tapKeys({SDLK_F1});
    test::tapKeys(keys);
    test::tapKeys({SDLK_ESCAPE});
    test::runScreen(help_viewer_open());
  }

  // Whether any pixel of text row k between x and x + w shows the text colour.
  static bool row_has_text(int k, int x = 0, int w = SCREEN_WIDTH) {
    SDL_Surface* screen = ui_screen();
    const uint16_t wanted = uint16_t(ui_map_rgb(COLOUR_SELECTED));
    for (int y = 10 * k; y < 10 * k + 10; ++y) {
      const uint16_t* line =
          reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(screen->pixels) + y * screen->pitch);
      for (int column = x; column < x + w; ++column)
        if (line[column] == wanted) return true;
    }
    return false;
  }

  test::FrontEndHome home;
};

TEST_F(HelpViewerTest, ScrollsByLineAndByPageAndStopsAtTheEnds) {
  struct Case {
    int lines;
    int top;
    std::initializer_list<SDLKey> keys;
    int expected;
  };
  const Case cases[] = {
      {25, 0, {SDLK_RIGHT}, 0},  // line 24 is the last: no page starts there
      {26, 0, {SDLK_RIGHT}, 24},
      {60, 0, {SDLK_RIGHT, SDLK_F1, SDLK_RIGHT, SDLK_F1, SDLK_RIGHT}, 48},
      {60, 30, {SDLK_LEFT}, 6},
      {60, 25, {SDLK_LEFT}, 1},
      {60, 24, {SDLK_LEFT}, 0},
      {30, 5, {SDLK_UP}, 4},
      {30, 0, {SDLK_UP}, 0},
      {30, 28, {SDLK_DOWN, SDLK_F1, SDLK_DOWN}, 29},  // the last line stays at the top
      // Taps come 100 ms apart: each one counts, after a pause too.
      {60, 0, {SDLK_DOWN, SDLK_DOWN}, 2},
      {60, 0, {SDLK_DOWN, SDLK_F1, SDLK_DOWN}, 2},
      // Only SELECT leaves: B, Y, X, A and the triggers do nothing.
      {60, 0, {SDLK_LALT, SDLK_LSHIFT, SDLK_SPACE, SDLK_LCTRL, SDLK_TAB, SDLK_BACKSPACE, SDLK_DOWN}, 1},
  };
  for (const Case& c : cases) {
    write_text("help.txt", numbered_lines(c.lines));
    help_forget();
    help_load();
    help_top = c.top;
    view(c.keys);
    EXPECT_EQ(help_top, c.expected) << c.lines << " lines from " << c.top;
  }
}

TEST_F(HelpViewerTest, ReadsLinesWithoutTheirEndings) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"carriage returns", "first\r\nsecond\r\n", {"first", "second"}},
      {"cut at the first carriage return", "a\rjunk\n", {"a"}},
      {"empty lines count, a last line needs no feed", "one\n\nthree", {"one", "", "three"}},
      {"511 characters are one line", std::string(511, 'x') + "\ny\n", {std::string(511, 'x'), "y"}},
      {"longer lines go on as the next",
       std::string(600, 'x') + "\n",
       {std::string(511, 'x'), std::string(89, 'x')}},
      {"an empty file", "", {}},
  };
  for (const Case& c : cases) {
    write_text("help.txt", c.text);
    help_forget();
    help_load();
    EXPECT_EQ(help_lines(), c.lines) << c.what;
  }
}

TEST_F(HelpViewerTest, LongFileStopsAtItsLineLimit) {
  write_text("help.txt", numbered_lines(5000));
  help_load();
  ASSERT_EQ(help_lines().size(), HELP_MAX_LINES);
  EXPECT_EQ(help_lines().back(), "line 4095");
  help_top = 4070;
  view({SDLK_RIGHT, SDLK_F1, SDLK_RIGHT, SDLK_F1, SDLK_DOWN, SDLK_F1, SDLK_DOWN});
  EXPECT_EQ(help_top, 4095);
  EXPECT_TRUE(row_has_text(0));
  EXPECT_FALSE(row_has_text(1));
}

TEST_F(HelpViewerTest, MissingFileShowsOneLineForTheWholeRun) {
  help_load();
  EXPECT_EQ(help_lines(), std::vector<std::string>{"no help file found !"});
  write_text("help.txt", numbered_lines(40));
  view({SDLK_DOWN});
  EXPECT_EQ(help_lines().size(), 1u);  // read once: the new file shows after a restart
  EXPECT_EQ(help_top, 0);
  EXPECT_TRUE(row_has_text(0));
  for (int k = 1; k < HELP_PAGE_LINES; ++k) EXPECT_FALSE(row_has_text(k)) << k;
}

TEST_F(HelpViewerTest, RowsHoldAtMost53ColumnsAndBlanksPastTheEnd) {
  std::string accented;
  for (int i = 0; i < 60; ++i) accented += "\xC3\xA9";  // two bytes, one glyph each
  write_text("help.txt", std::string(100, 'W') + "\n\n" + accented + "\n\nshort\n");
  help_load();
  help_draw();
  // The 53rd column ends at x = 318; a 54th glyph would wrap onto the row below.
  EXPECT_TRUE(row_has_text(0, 312, 6));
  EXPECT_FALSE(row_has_text(1));
  EXPECT_TRUE(row_has_text(2, 312, 6));
  EXPECT_FALSE(row_has_text(3));
  EXPECT_TRUE(row_has_text(4, 0, 30));
  EXPECT_FALSE(row_has_text(4, 30, 290));
  for (int k = 5; k < HELP_PAGE_LINES; ++k) EXPECT_FALSE(row_has_text(k)) << k;

  ui_fill_screen(0);
  help_top = 4;  // the last line at the top, blank rows below it
  help_draw();
  EXPECT_TRUE(row_has_text(0));
  for (int k = 1; k < HELP_PAGE_LINES; ++k) EXPECT_FALSE(row_has_text(k)) << k;
}

}  // namespace

namespace {

// "{B}" names the key the player presses for B here; a table's next column
// stays where the handheld's labels put it; lines for the other kind of
// machine are left out.
TEST_F(HelpViewerTest, ButtonTokensNameTheDesktopKeysAndKeepTheColumns) {
  desktop_keys_reset();
  write_text("help.txt",
             "  {B}           fire 1\n"
             "  {Y}           right switch\n"
             "  {SELECT}      menu\n"
             "{desktop}Only here\n"
             "{handheld}Only there\n"
             "{B} or {A} runs it, {NOPE} stays\n");
  help_forget();
  help_load();
  const std::vector<std::string> expected = {
      "  Alt         fire 1",
      "  Shift       right switch",
      "  Esc         menu",
      "Only here",
      "Alt or Ctrl runs it, {NOPE} stays",
  };
  EXPECT_EQ(help_lines(), expected);

  desktop_key_set(6, SDLK_F5);  // B on F5: the page follows the player's keys
  help_forget();
  help_load();
  EXPECT_EQ(help_lines()[0], "  F5          fire 1");
  desktop_keys_reset();
}

// The shipped page with the desktop's default key names still fits the
// viewer's 53 columns.
TEST_F(HelpViewerTest, ShippedPageFitsWithTheDesktopKeyNames) {
  desktop_keys_reset();
  test::writeFile("help.txt", test::readFile(std::string(KORVAXEON_DATA_DIR) + "/help.txt"));
  help_forget();
  help_load();
  ASSERT_GT(help_lines().size(), 24u);
  for (const std::string& line : help_lines()) {
    EXPECT_LE(line.size(), 53u) << line;
    EXPECT_EQ(line.find('{'), std::string::npos) << line;
  }
}

// The shipped page names what a desktop player presses: the switch keys
// of play, and in the menus (the cheat finder's too) the keys that work
// there, never a handheld button's label.
TEST_F(HelpViewerTest, ShippedPageNamesTheDesktopsKeysInTheMenusAndForTheSwitches) {
  desktop_keys_reset();
  test::writeFile("help.txt", test::readFile(std::string(KORVAXEON_DATA_DIR) + "/help.txt"));
  help_forget();
  help_load();
  const std::vector<std::string>& lines = help_lines();
  auto line_with = [&](const std::string& words) {
    for (const std::string& line : lines)
      if (line.find(words) != std::string::npos) return line;
    return std::string();
  };
  EXPECT_EQ(line_with("F2 F3 F4"), "  F2 F3 F4    console SELECT, RESET, PAUSE");
  EXPECT_EQ(line_with("resets the cheats"), "Delete resets the cheats, Tab opens the");
  EXPECT_NE(line_with("\"Add Cheat\" (Alt)").size(), 0u);
  EXPECT_NE(line_with("(Left/Right)").size(), 0u);
  EXPECT_NE(line_with("Enter also runs an").size(), 0u);
  for (const char* handheld : {"R resets", "(B)", "(LEFT/RIGHT)", " Y goes back"})
    EXPECT_EQ(line_with(handheld), "") << handheld;
}

}  // namespace
