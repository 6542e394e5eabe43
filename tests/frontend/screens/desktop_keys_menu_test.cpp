// The "Desktop keys" page of the keyboard menu driven by real key and pad
// events: a chosen row takes the next key or pad button, LEFT and RIGHT step
// the pad button, the reset, the user folder's file written on leaving and
// read at the next start, and the console key maps working on top of it.
#include "DesktopKeysMenu.h"

#include <functional>

#include "KeyCodes.h"
#include "MenuFixture.h"
#include "Session.h"

namespace {

void pushPadButton(int button, bool down) {
  SDL_Event event = {};
  event.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  event.jbutton.type = event.type;
  event.jbutton.button = uint8_t(button);
  event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&event);
}

std::string fileText(const std::string& path) {
  const test::Bytes bytes = test::readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

class DesktopKeysMenuTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    desktop_keys_reset();
    pad_buttons_reset();
    desktop_keys_menu_reset_state();
  }
  void TearDown() override {
    desktop_keys_reset();
    pad_buttons_reset();
    MenuFixture::TearDown();
  }
  // The page opened from the keyboard menu's entry, then both left with Y.
  static void runPage(const std::function<void()>& push) {
    keyboard_menu_item = DESKTOP_KEYS;
    test::tapKeys({K_NONE, K_B});
    push();
    test::tapKeys({K_Y, K_Y});
    test::runScreen(keyboard_menu_open());
  }
};

constexpr int ROW_OF_B = 6;  // the rows follow the handheld's inputs: UP RIGHT DOWN LEFT X A B ...

TEST_F(DesktopKeysMenuTest, AChosenRowTakesTheNextKeyOrPadButton) {
  struct Case {
    const char* what;
    std::function<void()> push;
    int input;
    SDLKey key;
    int pad;
    int other = -1;  // an input that gave up its key, and the key it has now
    SDLKey other_key = SDLK_UNKNOWN;
  };
  const Case cases[] = {
      {"B on F5",
       [] {
         test::tapKeys({SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, K_B, SDLK_F5});
       },
       ROW_OF_B, SDLK_F5, 0},
      {"UP on w, a letter that types elsewhere",
       [] {
         test::tapKeys({K_B, SDLK_w});
       },
       0, SDLK_w, -1},
      {"B takes Space from X, which gets Alt",
       [] {
         test::tapKeys(
             {SDLK_UP, SDLK_UP, SDLK_UP, SDLK_UP, SDLK_UP, SDLK_UP, SDLK_UP, SDLK_UP, K_B, SDLK_SPACE});
       },
       ROW_OF_B, SDLK_SPACE, 0, 4, SDLK_LALT},
      {"START on pad button 9",
       [] {
         test::tapKeys({SDLK_UP, SDLK_UP, SDLK_UP, SDLK_UP, SDLK_UP, K_B});
         pushPadButton(9, true);
         pushPadButton(9, false);
       },
       9, SDLK_RETURN, 9},
      {"RIGHT steps B's pad button, LEFT twice goes to none",
       [] {
         test::tapKeys({SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_RIGHT,
                        SDLK_LEFT, SDLK_LEFT});
       },
       ROW_OF_B, SDLK_LALT, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desktop_keys_reset();
    pad_buttons_reset();
    desktop_keys_menu_reset_state();
    runPage(c.push);
    EXPECT_EQ(desktop_key(c.input), c.key);
    EXPECT_EQ(pad_button(c.input), c.pad);
    EXPECT_TRUE(liveTablesAreDefault()) << "the console key maps are not touched";
    if (c.other >= 0) {
      EXPECT_EQ(desktop_key(c.other), c.other_key) << "took the key given up";
    }
  }
}

TEST_F(DesktopKeysMenuTest, TheFileIsWrittenOnLeavingAndReadAtTheNextStart) {
  runPage([] {
    test::tapKeys({SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, K_B, SDLK_F5});
  });
  const std::string text = fileText("./desktop_keys.cfg");
  EXPECT_NE(text.find("key_B=" + std::to_string(int(SDLK_F5)) + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("pad_B=0\n"), std::string::npos) << text;

  desktop_keys_reset();
  load_desktop_keys();
  EXPECT_EQ(desktop_key(ROW_OF_B), SDLK_F5);

  // A console key map works on top: F5 now presses B, and B is fire 1.
  input_start();
  test::pushKey(SDLK_F5, true);
  input_frame();
  EXPECT_EQ(session().machine_input[J1_FIRE1], 1);
  test::pushKey(SDLK_F5, false);
  input_frame();
  input_frame();
  EXPECT_EQ(session().machine_input[J1_FIRE1], 0);
}

TEST_F(DesktopKeysMenuTest, ResetBringsBackTheDefaultsAndAnUnchangedPageWritesNothing) {
  constexpr int ROW_OF_L = 10;
  desktop_key_set(ROW_OF_L, SDLK_F5);
  pad_button_set(ROW_OF_L, 9);
  runPage([] { test::tapKeys({SDLK_UP, SDLK_UP, K_B}); });  // up through the wrap to "Reset Keys"
  EXPECT_EQ(desktop_key(ROW_OF_L), SDLK_TAB);
  EXPECT_EQ(pad_button(ROW_OF_L), 4);
  EXPECT_TRUE(std::filesystem::exists("./desktop_keys.cfg"));

  std::filesystem::remove("./desktop_keys.cfg");
  runPage([] {});
  EXPECT_FALSE(std::filesystem::exists("./desktop_keys.cfg"));
}

// What a file gives that no key or button has keeps the default; other lines are skipped.
TEST_F(DesktopKeysMenuTest, AFileReadKeepsTheDefaultsForWhatItDoesNotGive) {
  const std::string text = "key_B=-4\nkey_Y=99999\npad_A=40\nkey_select=286\npad_L=-1\nnonsense\nkey_JOY=5\n";
  test::writeFile("./desktop_keys.cfg", test::Bytes(text.begin(), text.end()));
  pad_button_set(ROW_OF_B, 3);
  ASSERT_TRUE(load_desktop_keys_file("./desktop_keys.cfg"));
  EXPECT_EQ(desktop_key(ROW_OF_B), SDLK_LALT);
  EXPECT_EQ(desktop_key(7), SDLK_LSHIFT);
  EXPECT_EQ(pad_button(5), 1);
  EXPECT_EQ(desktop_key(8), SDLK_F5);
  EXPECT_EQ(pad_button(10), -1);
  EXPECT_EQ(pad_button(ROW_OF_B), 0) << "a file read starts from the defaults";
  EXPECT_FALSE(load_desktop_keys_file("./missing.cfg"));
}

TEST_F(DesktopKeysMenuTest, TheRowsShowTheKeysAndPadButtons) {
  desktop_key_set(ROW_OF_B, SDLK_F5);
  desktop_keys_menu_item = ROW_OF_B;
  desktop_keys_menu_draw();
  const Pixels shown = copy_screen();
  EXPECT_TRUE(shows_text(shown, 10, 25, "UP       :", COLOUR_ITEM));
  EXPECT_TRUE(shows_text(shown, 80, 25, padded("Up", 16), COLOUR_ITEM));
  EXPECT_TRUE(shows_text(shown, 190, 25, padded("-", 10), COLOUR_ITEM));
  EXPECT_TRUE(shows_text(shown, 10, 85, "B        :", COLOUR_SELECTED));
  EXPECT_TRUE(shows_text(shown, 80, 85, padded("F5", 16), COLOUR_SELECTED));
  EXPECT_TRUE(shows_text(shown, 190, 85, padded("button 0", 10), COLOUR_SELECTED));
  EXPECT_TRUE(shows_text(shown, 10, 190, "F5: a new key or pad button", COLOUR_GREEN));
  // The console's switches have keys of their own, named at the page's foot.
  EXPECT_TRUE(shows_text(shown, 10, 225, "Console: Select F2 Reset F3 Pause F4 Diff F5/F6", COLOUR_ITEM));
}

// The play keys are named on the page, and a key is either a button's or a
// play key's: a button given the rewind key hands rewind the key it had, so
// the key does one thing and rewind keeps a key.
TEST_F(DesktopKeysMenuTest, ThePlayKeysAreNamedAndAKeyDoesOneThing) {
  desktop_keys_menu_draw();
  EXPECT_TRUE(
      shows_text(copy_screen(), 10, 177, "Rewind b  Fast n  Pause p  Frame o  Screenshot F12", COLOUR_ITEM));
  runPage([] {
    test::tapKeys({SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, K_B, SDLK_b});
  });
  EXPECT_EQ(desktop_key(ROW_OF_B), SDLK_b);
  EXPECT_EQ(play_key(0), SDLK_LALT) << "rewind takes the key B gave up";
  const std::string text = fileText("./desktop_keys.cfg");
  EXPECT_NE(text.find("play_Rewind=" + std::to_string(int(SDLK_LALT)) + "\n"), std::string::npos) << text;
  desktop_keys_reset();
  load_desktop_keys();
  EXPECT_EQ(play_key(0), SDLK_LALT) << "kept in the file";
  EXPECT_EQ(desktop_key(ROW_OF_B), SDLK_b);
  play_key_set(1, SDLK_b);
  EXPECT_EQ(play_key(1), SDLK_b);
  EXPECT_EQ(desktop_key(ROW_OF_B), SDLK_n) << "and back: B takes fast-forward's old key";
  desktop_keys_reset();
  EXPECT_EQ(play_key(0), SDLK_b) << "Reset Keys puts the play keys back too";
}

// The keyboard menu's rows of the keyed buttons are named by the keys the
// player set on the page, a long name cut to the label's place; the stick's
// rows have no key and keep their names.
TEST_F(DesktopKeysMenuTest, TheKeyboardMenuNamesItsRowsByTheDesktopKeys) {
  runPage([] {
    test::tapKeys({SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, K_B, SDLK_F5});
    test::tapKeys({SDLK_UP, SDLK_UP, SDLK_F5, SDLK_LSUPER});  // F5 is B now
  });
  ASSERT_EQ(desktop_key(ROW_OF_B), SDLK_F5);
  keyboard_menu_draw();
  const Pixels shown = copy_screen();
  const struct {
    int row;
    const char* label;
  } rows[] = {
      {ROW_UP, "Up       :"},       {ROW_B, "F5       :"},        {ROW_X, "Left s...:"},
      {ROW_A, "Ctrl     :"},        {ROW_LTRIGGER, "Tab      :"}, {ROW_RTRIGGER, "Bksp     :"},
      {ROW_JOY_FIRE, "JoyFire  :"}, {ROW_JOY_LEFT, "JoyLeft  :"},
  };
  for (const auto& row : rows)
    EXPECT_TRUE(shows_text(shown, 10, key_row_y(row.row), row.label, COLOUR_ITEM)) << row.label;
}

// X on a row waits for its extra key; L turns to the play keys and the
// console switches, where B takes a play key's own key and a switch's
// extra. What the page set is written on leaving and read back.
TEST_F(DesktopKeysMenuTest, AnExtraKeySetOnThePageIsKeptInTheFile) {
  struct Case {
    const char* what;
    std::function<void()> push;
    int action;
    SDLKey own;
    SDLKey extra;
    const char* line;  // the file's line of the extra, or nullptr for none
  };
  const Case cases[] = {
      {"X on B's row takes F7",
       [] {
         test::tapKeys({K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_X, SDLK_F7});
       },
       ROW_OF_B, SDLK_LALT, SDLK_F7, "extra_key_B="},
      {"X on rewind's row takes r",
       [] {
         test::tapKeys({K_LTRIGGER, K_X, SDLK_r});
       },
       PLAY_ACTION, SDLK_b, SDLK_r, "extra_play_Rewind="},
      {"B on the console Reset's row takes F7 as its extra",
       [] {
         test::tapKeys({K_LTRIGGER, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_B, SDLK_F7});
       },
       SWITCH_ACTION + 1, SDLK_F3, SDLK_F7, "extra_switch_Reset="},
      {"B on fast-forward's row takes its own key",
       [] {
         test::tapKeys({K_LTRIGGER, K_DOWN, K_B, SDLK_m});
       },
       PLAY_ACTION + 1, SDLK_m, SDLK_UNKNOWN, nullptr},
      {"X's own key is refused as B's extra",
       [] {
         test::tapKeys({K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_X, K_X});
       },
       ROW_OF_B, SDLK_LALT, SDLK_UNKNOWN, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desktop_keys_reset();
    desktop_keys_menu_reset_state();
    std::filesystem::remove("./desktop_keys.cfg");
    runPage(c.push);
    EXPECT_EQ(desktop_action_key(c.action), c.own);
    EXPECT_EQ(extra_key(c.action), c.extra);
    EXPECT_EQ(desktop_key(4), SDLK_SPACE) << "X keeps its key";
    const std::string text = fileText("./desktop_keys.cfg");
    if (c.line)
      EXPECT_NE(text.find(c.line + std::to_string(int(c.extra)) + "\n"), std::string::npos) << text;
    else
      EXPECT_EQ(text.find("extra_"), std::string::npos) << "a file without extras, as before: " << text;
    desktop_keys_reset();
    load_desktop_keys();
    EXPECT_EQ(desktop_action_key(c.action), c.own) << "read back";
    EXPECT_EQ(extra_key(c.action), c.extra) << "read back";
  }
}

// An old file, without extras, reads as before and leaves no extra behind;
// a file's extra goes through the same checks as the page's.
TEST_F(DesktopKeysMenuTest, AFilesExtrasAreReadAndAnOldFileHasNone) {
  extra_key_set(ROW_OF_B, SDLK_F7);
  const std::string old_file = "key_B=" + std::to_string(int(SDLK_F5)) + "\npad_B=0\nplay_Rewind=114\n";
  test::writeFile("./desktop_keys.cfg", test::Bytes(old_file.begin(), old_file.end()));
  ASSERT_TRUE(load_desktop_keys_file("./desktop_keys.cfg"));
  EXPECT_EQ(desktop_key(ROW_OF_B), SDLK_F5);
  EXPECT_EQ(play_key(0), SDLK_r);
  for (int action = 0; action < DESKTOP_ACTION_COUNT; ++action)
    EXPECT_EQ(extra_key(action), SDLK_UNKNOWN) << action;

  const std::string text = "extra_key_b=" + std::to_string(int(SDLK_F7)) +
                           "\nEXTRA_SWITCH_LEFTDIFF=" + std::to_string(int(SDLK_F8)) +
                           "\nextra_play_Advance=" + std::to_string(int(SDLK_F9)) +
                           "\nextra_key_A=" + std::to_string(int(SDLK_SPACE)) + "\nextra_play_Pause=-3\n" +
                           "extra_switch_Nothing=5\n";
  test::writeFile("./desktop_keys.cfg", test::Bytes(text.begin(), text.end()));
  ASSERT_TRUE(load_desktop_keys_file("./desktop_keys.cfg"));
  EXPECT_EQ(extra_key(ROW_OF_B), SDLK_F7);
  EXPECT_EQ(extra_key(SWITCH_ACTION + 3), SDLK_F8);
  EXPECT_EQ(extra_key(PLAY_ACTION + 3), SDLK_F9);
  EXPECT_EQ(extra_key(5), SDLK_UNKNOWN) << "X's own key is refused";
  EXPECT_EQ(desktop_key(4), SDLK_SPACE);
  EXPECT_EQ(extra_key(PLAY_ACTION + 2), SDLK_UNKNOWN) << "no key";
}

// The rows show the own key and the extra; the second page lists the play
// keys and the switches, a switch's own key fixed.
TEST_F(DesktopKeysMenuTest, TheRowsShowTheExtraKeysOnBothPages) {
  extra_key_set(ROW_OF_B, SDLK_RETURN);  // Enter is START's: refused
  extra_key_set(ROW_OF_B, SDLK_F7);
  extra_key_set(SWITCH_ACTION + 4, SDLK_F8);
  desktop_keys_menu_item = ROW_OF_B;
  desktop_keys_menu_draw();
  Pixels shown = copy_screen();
  EXPECT_TRUE(shows_text(shown, 80, 85, padded("Alt/F7", 16), COLOUR_SELECTED));
  EXPECT_TRUE(shows_text(shown, 80, 95, padded("Shift", 16), COLOUR_ITEM));

  runPage([] { test::tapKeys({K_LTRIGGER, K_UP, K_UP, K_UP}); });  // the second page, up from Reset Keys
  desktop_keys_menu_draw();
  shown = copy_screen();
  EXPECT_TRUE(shows_text(shown, 10, 25, "Rewind   :", COLOUR_ITEM));
  EXPECT_TRUE(shows_text(shown, 80, 25, padded("b", 16), COLOUR_ITEM));
  EXPECT_TRUE(shows_text(shown, 10, 105, "R diff   :", COLOUR_SELECTED));
  EXPECT_TRUE(shows_text(shown, 80, 105, padded("F6/F8", 16), COLOUR_SELECTED));
  EXPECT_TRUE(shows_text(shown, 10, 155, "Reset Keys", COLOUR_ITEM));
}

}  // namespace
