// The cheat menu and the cheat list import, driven by real key events, with the
// screen read back; and cheats holding a byte on a running machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Buttons.h"
#include "Cartridge.h"
#include "CheatMenu.h"
#include "Cheats.h"
#include "Editor.h"
#include "FrontEndHome.h"
#include "KeyboardMenu.h"
#include "Memory.h"
#include "Profiles.h"
#include "RunScreens.h"
#include "ScreenCopy.h"
#include "Session.h"
#include "Settings.h"
#include "Slots.h"
#include "TextDocument.h"
#include "Toolkit.h"

namespace {

// The handheld's buttons as the desktop build's keys.
constexpr SDLKey KEY_A = SDLK_LCTRL;
constexpr SDLKey KEY_B = SDLK_LALT;
constexpr SDLKey KEY_Y = SDLK_LSHIFT;
constexpr SDLKey KEY_SELECT = SDLK_ESCAPE;
constexpr SDLKey KEY_START = SDLK_RETURN;
constexpr SDLKey KEY_LTRIGGER = SDLK_TAB;
constexpr SDLKey KEY_RTRIGGER = SDLK_BACKSPACE;
constexpr SDLKey KEY_NONE = SDLK_F1;  // a key the handheld lacks
constexpr SDLKey UP = SDLK_UP, DOWN = SDLK_DOWN, LEFT = SDLK_LEFT, RIGHT = SDLK_RIGHT;

constexpr UiColour COLOUR_CURSOR = {255, 0, 128};

using test::Pixels;
const auto copy_screen = test::copyScreen;
const auto restore_screen = test::restoreScreen;

// Whether the picture shows exactly this text at (x, y) in the colour: drawing
// the same text again over it changes no pixel of its cells.
bool shows_text(const Pixels& picture, int x, int y, const std::string& text, UiColour colour) {
  restore_screen(picture);
  ui_draw_text(x, y, text.c_str(), ui_map_rgb(colour));
  Pixels redrawn = copy_screen();
  restore_screen(picture);
  for (int row = y; row < y + 10; ++row)
    for (int column = x; column < x + 6 * int(text.size()) && column < SCREEN_WIDTH; ++column)
      if (picture[size_t(row) * SCREEN_WIDTH + column] != redrawn[size_t(row) * SCREEN_WIDTH + column])
        return false;
  return true;
}

// Whether the cells of width characters at (x, y) are all black.
bool blank(const Pixels& picture, int x, int y, int width) {
  for (int row = y; row < y + 10; ++row)
    for (int column = x; column < x + 6 * width; ++column)
      if (picture[size_t(row) * SCREEN_WIDTH + column] != 0) return false;
  return true;
}

std::vector<SDLKey> operator+(std::vector<SDLKey> keys, const std::vector<SDLKey>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// Every reading of the clock takes 100 ms, so taps of one key are 200 ms
// apart and each is accepted; the menus poll without sleeping. Every pause
// (a message's second) keeps a copy of the screen as the player saw it.
struct PollClock {
  static uint64_t& microseconds() {
    static uint64_t now = 1000000;
    return now;
  }
  static std::vector<Pixels>& pauses() {
    static std::vector<Pixels> screens;
    return screens;
  }
  static uint32_t nowMs() {
    uint32_t now = uint32_t(microseconds() / 1000);
    microseconds() += 100000;
    return now;
  }
  // Each message the runner puts up is kept as the player saw it.
  static MenuMessage& lastMessage() {
    static MenuMessage last;
    return last;
  }
  static void sleepMs(uint32_t ms) {
    if (test::newMessage(lastMessage()) && ui_screen()) pauses().push_back(copy_screen());
    microseconds() += uint64_t(ms) * 1000;
  }
  static uint64_t nowUs() { return microseconds(); }
  static void install() {
    static const TickSource source = {nowMs, sleepMs, nowUs};
    ticks_set_source(&source);
    pauses().clear();
    lastMessage() = MenuMessage{};
  }
};

// The snapshot's allocation, which a test may refuse.
struct Allocation {
  bool deny_snapshot = false;
};
Allocation opened;

const CheatMenuHooks RECORDING_HOOKS = {
    []() -> uint8_t* { return opened.deny_snapshot ? nullptr : new uint8_t[Memory::ADDRESS_SPACE_SIZE]; },
};

class CheatMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PollClock::install();
    settings_set_startup_values();
    session().game_name = "default";
    if (!ui_screen()) {
      ASSERT_EQ(test::openScreen(), 1) << SDL_GetError();
    }
    test::drainEvents();
    buttons_reset();
    opened = Allocation{};
    file_requester_reset();
    cheat_menu_set_hooks(&RECORDING_HOOKS);
    cheat_menu_reset_state();
    cheats_clear();
    session().console().memory.reset();
  }
  void TearDown() override {
    test::drainEvents();
    buttons_reset();
    cheat_menu_set_hooks(nullptr);
    cheat_menu_reset_state();
    cheats_clear();
    ticks_set_source(nullptr);
  }

  // Taps each key in turn; SDL's queue holds at most 127 events.
  static void tap(const std::vector<SDLKey>& keys) {
    for (SDLKey key : keys) {
      test::pushKey(key, true);
      test::pushKey(key, false);
    }
  }
  static std::vector<SDLKey> repeated(SDLKey key, int count) {
    return std::vector<SDLKey>(size_t(count), key);
  }

  // Runs the menu on the keys; the script must leave the menu. The menu starts
  // by waiting for release, which reads one event: a key the handheld lacks.
  static void runMenu(const std::vector<SDLKey>& keys) {
    tap({KEY_NONE});
    tap(keys);
    test::runScreen(cheat_menu_open());
    test::drainEvents();
  }
  static int runImport(int entry, const std::vector<SDLKey>& keys) {
    tap({KEY_NONE});
    tap(keys);
    int result = test::runScreen(cheat_import_open(entry)) && cheat_import_imported();
    test::drainEvents();
    return result;
  }

  // A snapshot of zeros, as if taken over a freshly reset memory.
  static uint8_t* emptySnapshot() {
    cheat_menu_state.ram_snapshot = new uint8_t[Memory::ADDRESS_SPACE_SIZE]();
    return cheat_menu_state.ram_snapshot;
  }

  // Entries from a string of ten state digits; used ones get address
  // 0x1800 + k, value 0xFF and the comment "c".
  static void fillTable(const char* states) {
    cheats_clear();
    for (int k = 0; k < CHEAT_COUNT; ++k) {
      if (states[k] == '0') continue;
      cheat_table()[k].state = uint8_t(states[k] - '0');
      cheat_table()[k].address = uint16_t(0x1800 + k);
      cheat_table()[k].value = 0xFF;
      cheat_table()[k].comment[0] = 'c';
    }
  }
  static std::string tableStates() {
    std::string states;
    for (const CheatEntry& cheat : cheat_table()) states += char('0' + cheat.state);
    return states;
  }

  // Whether a pause of the run showed the message at the menus' message place.
  static bool messageShown(const char* text, UiColour colour) {
    for (const Pixels& screen : PollClock::pauses())
      if (shows_text(screen, 150, 180, text, colour)) return true;
    return false;
  }

  static void writeText(const std::string& path, const std::string& text) {
    test::writeFile(path, test::Bytes(text.begin(), text.end()));
  }

  test::FrontEndHome home;
};

// ---- Search

TEST_F(CheatMenuTest, FirstOpeningTakesTheSnapshotAndLaterOnesKeepIt) {
  uint8_t* memory = session().console().memory.base();
  memory[0x0040] = memory[0x2000] = memory[0xFFFF] = 3;  // old and new both start at 3
  runMenu({KEY_Y});
  ASSERT_NE(cheat_menu_state.ram_snapshot, nullptr);
  EXPECT_EQ(cheat_menu_state.match_count, 3);
  EXPECT_EQ(cheat_menu_state.match_addresses[2], 0xFFFF);

  memory[0x2000] = 4;  // the snapshot still holds 3 there
  memory[0x3000] = 3;  // and 0 here
  runMenu({KEY_Y});
  EXPECT_EQ(cheat_menu_state.match_count, 2);
  EXPECT_EQ(cheat_menu_state.match_addresses[0], 0x0040);
  EXPECT_EQ(cheat_menu_state.match_addresses[1], 0xFFFF);
}

TEST_F(CheatMenuTest, ScanCountsEveryAddressAndKeepsTheFirstTen) {
  uint8_t* snapshot = emptySnapshot();
  uint8_t* memory = session().console().memory.base();
  cheat_menu_state.scan_old = 0x10;
  cheat_menu_state.scan_new = 0x20;
  std::vector<uint16_t> matching;
  for (uint32_t a = 0; a < 12; ++a) matching.push_back(uint16_t(a * 0x1745));  // up to 0xFFDF
  matching.push_back(0xFFFF);
  for (uint16_t a : matching) {
    snapshot[a] = 0x10;
    memory[a] = 0x20;
  }
  snapshot[0x0100] = 0x10;  // was old, is not new
  memory[0x0100] = 0x21;
  snapshot[0x0200] = 0x11;  // is new, was not old
  memory[0x0200] = 0x20;
  cheat_scan();
  EXPECT_EQ(cheat_menu_state.match_count, 13);
  ASSERT_EQ(cheat_menu_state.stored_matches, 10);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(cheat_menu_state.match_addresses[k], matching[size_t(k)]) << k;
}

TEST_F(CheatMenuTest, MatchLinesListFiveAddressesEachAndTheCountPastTen) {
  struct Case {
    int matches;
    const char* first;
    const char* second;  // nullptr: no second line is drawn
  };
  const Case cases[] = {
      {0, "No match", nullptr},
      {3, "0010,0020,0030", nullptr},
      {5, "0010,0020,0030,0040,0050", ""},
      {7, "0010,0020,0030,0040,0050", "0060,0070"},
      {10, "0010,0020,0030,0040,0050", "0060,0070,0080,0090,00A0"},
      {12, "0010,0020,0030,0040,0050", "0060,0070,0080,0090,00A0 ... (12)"},
  };
  emptySnapshot();
  cheat_menu_state.scan_old = 0;
  cheat_menu_state.scan_new = 0x77;
  cheat_menu_state.cheat_menu_item = 3;  // highlighted
  for (const Case& c : cases) {
    session().console().memory.reset();
    for (int k = 1; k <= c.matches; ++k) session().console().memory.base()[0x10 * k] = 0x77;
    cheat_scan();
    ui_fill_screen(ui_map_rgb(COLOUR_BLACK));
    cheat_menu_draw();
    Pixels screen = copy_screen();
    EXPECT_TRUE(shows_text(screen, 90, 35, padded(c.first, 38), COLOUR_SELECTED)) << c.matches;
    if (c.second) {
      EXPECT_TRUE(shows_text(screen, 90, 45, padded(c.second, 38), COLOUR_SELECTED)) << c.matches;
    } else {
      EXPECT_TRUE(blank(screen, 90, 45, 38)) << c.matches;
    }
  }
}

TEST_F(CheatMenuTest, ScanValuesWrapAndEachChangeScansAgain) {
  struct Case {
    int item;
    uint8_t start;
    std::vector<SDLKey> keys;
    uint8_t expected;
  };
  const Case cases[] = {
      {0, 0x00, {LEFT}, 0xFF},
      {1, 0xFF, {RIGHT}, 0x00},
      {2, 0x03, {RIGHT, RIGHT, LEFT, RIGHT}, 0x05},
  };
  for (const Case& c : cases) {
    uint8_t* fields[] = {&cheat_menu_state.scan_old, &cheat_menu_state.scan_new,
                         &cheat_menu_state.poke_value};
    cheat_menu_state.cheat_menu_item = c.item;
    *fields[c.item] = c.start;
    runMenu(c.keys + std::vector<SDLKey>{KEY_Y});
    EXPECT_EQ(*fields[c.item], c.expected) << "entry " << c.item;
  }

  // Scan Old from 0 to 0xFF finds the byte that went from 0xFF to 3.
  cheat_menu_reset_state();
  session().console().memory.reset();
  emptySnapshot()[0x1234] = 0xFF;
  session().console().memory.base()[0x1234] = 3;
  cheat_menu_state.scan_old = 0;
  cheat_menu_state.cheat_menu_item = 0;
  runMenu({LEFT, KEY_Y});
  EXPECT_EQ(cheat_menu_state.match_count, 1);
  EXPECT_EQ(cheat_menu_state.match_addresses[0], 0x1234);
}

TEST_F(CheatMenuTest, AHeldButtonRepeatsOnlyAfter150ms) {
  // Each reading takes 100 ms: the reading of another key's event while RIGHT
  // is still down sees RIGHT again 100 ms after it was accepted.
  struct Case {
    int readingsHeld;  // readings that see RIGHT down
    int expected;
  };
  const Case cases[] = {{1, 4}, {2, 4}, {3, 5}, {5, 6}};
  for (const Case& c : cases) {
    cheat_menu_state.cheat_menu_item = 0;
    cheat_menu_state.scan_old = 3;
    tap({KEY_NONE});
    test::pushKey(RIGHT, true);
    for (int k = 1; k < c.readingsHeld; ++k) test::pushKey(KEY_NONE, k % 2 == 1);
    test::pushKey(RIGHT, false);
    tap({KEY_Y});
    test::runScreen(cheat_menu_open());
    test::drainEvents();
    EXPECT_EQ(cheat_menu_state.scan_old, c.expected) << c.readingsHeld << " readings";
  }
}

// ---- The table's rules

TEST_F(CheatMenuTest, AddCheatFillsEmptyEntriesOrTheHighlightedOne) {
  struct Case {
    const char* name;
    const char* before;
    int cursor;
    std::vector<uint16_t> matches;
    const char* after;
    std::vector<std::pair<int, uint16_t>> added;  // entry, address
  };
  const std::vector<uint16_t> twelve = {0x00A5, 0x0100, 0x0200, 0x0300, 0x0400, 0x0500,
                                        0x0600, 0x0700, 0x0800, 0x0900, 0x0A00, 0x0B00};
  const Case cases[] = {
      {"three matches, eight empty entries",
       "1000020000",
       0,
       {0x2001, 0x00A5, 0x1800},
       "1111020000",
       {{1, 0x00A5}, {2, 0x1800}, {3, 0x2001}}},
      {"a full table takes the first match at the cursor",
       "1212121212",
       4,
       {0x2001, 0x00A5, 0x1800},
       "1212121212",
       {{4, 0x00A5}}},
      {"twelve matches fill every empty entry",
       "0000000000",
       7,
       twelve,
       "1111111111",
       {{0, 0x00A5}, {9, 0x0900}}},
  };
  for (const Case& c : cases) {
    cheat_menu_reset_state();
    session().console().memory.reset();
    uint8_t* snapshot = emptySnapshot();
    for (uint16_t a : c.matches) {
      snapshot[a] = 0x10;
      session().console().memory.base()[a] = 0x20;
    }
    cheat_menu_state.scan_old = 0x10;
    cheat_menu_state.scan_new = 0x20;
    cheat_menu_state.poke_value = 0x42;
    cheat_menu_state.cheat_cursor = c.cursor;
    cheat_menu_state.cheat_menu_item = 3;
    fillTable(c.before);
    runMenu({KEY_B, KEY_Y});
    EXPECT_EQ(tableStates(), c.after) << c.name;
    for (auto [entry, address] : c.added) {
      char comment[16];
      std::snprintf(comment, sizeof comment, "Cheat %04X", unsigned(address));
      EXPECT_EQ(cheat_table()[entry].address, address) << c.name;
      EXPECT_EQ(cheat_table()[entry].value, 0x42) << c.name;
      EXPECT_STREQ(cheat_table()[entry].comment, comment) << c.name;
    }
  }
  EXPECT_STREQ(cheat_table()[0].comment, "Cheat 00A5");
}

TEST_F(CheatMenuTest, AddCheatWithoutAMatchOnlyTellsSo) {
  emptySnapshot();
  cheat_menu_state.cheat_menu_item = 3;
  fillTable("2000000000");
  runMenu({RIGHT, KEY_Y});
  EXPECT_EQ(tableStates(), "2000000000");
  EXPECT_TRUE(messageShown("No address to add !", COLOUR_YELLOW));
}

TEST_F(CheatMenuTest, EntryRulesOnTheTable) {
  struct Case {
    const char* name;
    int item;
    int cursor;
    const char* before;
    std::vector<SDLKey> keys;
    const char* after;
    int cursorAfter;
    int valueAfter;       // of the highlighted entry; -1: not checked
    const char* message;  // yellow; nullptr: no message
  };
  const Case cases[] = {
      {"Enable disables an enabled cheat", 5, 2, "2017000100", {KEY_B}, "2027000100", 2, -1, nullptr},
      {"Enable enables a disabled cheat", 5, 0, "2017000100", {KEY_A}, "1017000100", 0, -1, nullptr},
      {"an odd state toggles to enabled", 5, 3, "2017000100", {KEY_A}, "2011000100", 3, -1, nullptr},
      {"Enable on an empty entry", 5, 1, "2017000100", {KEY_A}, "2017000100", 1, -1, "Cheat is empty !"},
      {"LEFT on Enable from cheat 0", 5, 0, "2017000100", {LEFT}, "2017000100", 9, -1, nullptr},
      {"RIGHT on Delete from cheat 9", 10, 9, "2017000100", {RIGHT}, "2017000100", 0, -1, nullptr},
      {"All follows the first cheat in use", 6, 5, "2001000100", {KEY_A}, "1001000100", 5, -1, nullptr},
      {"All from an enabled first cheat", 6, 0, "0012000700", {LEFT}, "0022000200", 0, -1, nullptr},
      {"All on an empty table", 6, 0, "0000000000", {KEY_B}, "0000000000", 0, -1, "Cheats are empty !"},
      {"Value with A wraps past 0xFF", 7, 2, "2017000100", {KEY_A}, "2017000100", 2, 0x00, nullptr},
      {"Value with B steps down", 7, 2, "2017000100", {KEY_B, KEY_B}, "2017000100", 2, 0xFD, nullptr},
      {"Value on an empty entry", 7, 4, "2017000100", {KEY_A}, "2017000100", 4, -1, "Cheat is empty !"},
      {"Delete clears the entry", 10, 3, "2017000100", {KEY_B}, "2010000100", 3, -1, nullptr},
      {"Delete on an empty entry", 10, 1, "2017000100", {KEY_A}, "2017000100", 1, -1, "Cheat is empty !"},
      {"Reset cheat", 13, 0, "2017000100", {KEY_A}, "0000000000", 0, -1, "Reset cheat !"},
      {"RTRIGGER resets from any entry",
       0,
       0,
       "2017000100",
       {KEY_RTRIGGER},
       "0000000000",
       0,
       -1,
       "Reset cheat !"},
  };
  for (const Case& c : cases) {
    PollClock::pauses().clear();
    fillTable(c.before);
    cheat_menu_state.cheat_menu_item = c.item;
    cheat_menu_state.cheat_cursor = c.cursor;
    runMenu(c.keys + std::vector<SDLKey>{KEY_Y});
    EXPECT_EQ(tableStates(), c.after) << c.name;
    EXPECT_EQ(cheat_menu_state.cheat_cursor, c.cursorAfter) << c.name;
    EXPECT_EQ(cheat_menu_state.cheat_menu_item, c.item) << c.name;
    if (c.valueAfter >= 0) {
      EXPECT_EQ(cheat_table()[c.cursor].value, c.valueAfter) << c.name;
    }
    for (int k = 0; k < CHEAT_COUNT; ++k) {
      const CheatEntry& cheat = cheat_table()[k];
      if (cheat.state != CHEAT_EMPTY) continue;
      EXPECT_EQ(cheat.address, 0) << c.name << ", entry " << k;  // emptied entries are wholly cleared
      EXPECT_STREQ(cheat.comment, "") << c.name << ", entry " << k;
    }
    if (c.message)
      EXPECT_TRUE(messageShown(c.message, COLOUR_YELLOW)) << c.name;
    else
      EXPECT_TRUE(PollClock::pauses().empty()) << c.name;
  }
}

TEST_F(CheatMenuTest, HighlightWrapsAndTheListShowsEachEntry) {
  cheat_menu_state.cheat_menu_item = 0;
  runMenu({UP, KEY_Y});
  EXPECT_EQ(cheat_menu_state.cheat_menu_item, 14);
  runMenu({DOWN, KEY_Y});
  EXPECT_EQ(cheat_menu_state.cheat_menu_item, 0);

  cheats_clear();
  cheat_set(0, 0x00A5, 0x03, "Cheat 00A5");
  cheat_set(2, 0x1840, 0x63, "Lives");
  cheat_table()[2].state = CHEAT_DISABLED;
  cheat_menu_state.cheat_cursor = 2;
  cheat_menu_state.cheat_menu_item = 5;
  cheat_menu_state.scan_old = 0xAB;
  cheat_menu_draw();
  Pixels screen = copy_screen();
  EXPECT_TRUE(shows_text(screen, 90, 65, padded("[X] 00A5-03 Cheat 00A5", 36), COLOUR_ITEM));
  EXPECT_TRUE(shows_text(screen, 90, 75, padded("[ ]     -   Empty", 36), COLOUR_ITEM));
  EXPECT_TRUE(shows_text(screen, 90, 85, padded("[ ] 1840-63 Lives", 36), COLOUR_CURSOR));
  EXPECT_TRUE(shows_text(screen, 10, 65, "Enable : ", COLOUR_SELECTED));
  EXPECT_TRUE(shows_text(screen, 10, 125, "Delete : ", COLOUR_YELLOW));
  EXPECT_TRUE(shows_text(screen, 10, 215, "Back to Menu", COLOUR_ITEM));
  EXPECT_TRUE(shows_text(screen, 90, 5, "AB  ", COLOUR_ITEM));
}

// ---- Import

TEST_F(CheatMenuTest, ImportParsesAddressValueAndComment) {
  struct Case {
    const char* line;
    bool imported;
    uint16_t address;
    uint8_t value;
    const char* comment;
  };
  const Case cases[] = {
      {"2D-9 Infinite lives", true, 0x002D, 0x09, "Infinite lives"},
      {"2D 9 Infinite lives", false, 0, 0, ""},
      {"lives 2D-9", false, 0, 0, ""},
      {"0x1840-0x63    spaces before the words", true, 0x1840, 0x63, "spaces before the words"},
      {"12345-1FF", true, 0x2345, 0xFF, ""},
      {"10-20 a comment much longer than twenty-four", true, 0x0010, 0x20, "a comment much longer th"},
      {"  7-8,x y", true, 0x0007, 0x08, "y"},
  };
  for (const Case& c : cases) {
    cheat_menu_reset_state();
    cheats_clear();
    writeText("cht/cheat.txt", std::string(c.line) + "\n");
    int result = runImport(4, {KEY_A, KEY_SELECT});
    EXPECT_EQ(result, c.imported ? 1 : 0) << c.line;
    EXPECT_EQ(cheat_table()[4].state, c.imported ? CHEAT_ENABLED : CHEAT_EMPTY) << c.line;
    EXPECT_EQ(cheat_table()[4].address, c.address) << c.line;
    EXPECT_EQ(cheat_table()[4].value, c.value) << c.line;
    EXPECT_STREQ(cheat_table()[4].comment, c.comment) << c.line;
  }
}

TEST_F(CheatMenuTest, ListLinesAreCutAndBounded) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"blank lines are skipped", "first\n\n   \n\tx\nlast", {"first", "\tx", "last"}},
      {"a carriage return ends the line's text", "A-1 crlf\r\nB-2 cr\rlost\n", {"A-1 crlf", "B-2 cr"}},
      {"a file of carriage returns is one line", "1-2 a\r3-4 b\r5-6 c\r", {"1-2 a"}},
      {"a NUL byte ends the line's text", std::string("1-2 a\0hidden\n3-4 b\n", 19), {"1-2 a", "3-4 b"}},
      {"a long line stays one line",
       std::string(1000, 'x') + "\nnext\n",
       {std::string(CHEAT_IMPORT_LINE_MAX, 'x'), "next"}},
  };
  for (const Case& c : cases) {
    cheat_menu_reset_state();
    writeText("cht/cheat.txt", c.content);
    EXPECT_EQ(runImport(0, {KEY_SELECT}), 0) << c.name;
    EXPECT_EQ(cheat_import_list.lines, c.lines) << c.name;
  }
}

TEST_F(CheatMenuTest, ListKeepsAtMost8192LinesAndTheLastOneImports) {
  std::string content;
  for (int k = 0; k < 9000; ++k) content += std::to_string(k) + "-1 line\n";
  writeText("cht/cheat.txt", content);
  EXPECT_EQ(runImport(0, {KEY_SELECT}), 0);
  ASSERT_EQ(cheat_import_list.lines.size(), 8192u);
  cheat_import_list.cursor = 9000;  // held to the last line
  EXPECT_EQ(runImport(1, {KEY_B}), 1);
  EXPECT_EQ(cheat_table()[1].address, 0x8191);
  EXPECT_EQ(cheat_import_list.cursor, 8191);
}

TEST_F(CheatMenuTest, ImportCursorMovesAndStaysVisible) {
  struct Case {
    int cursor, top;
    std::vector<SDLKey> keys;
    int cursorAfter, topAfter;
  };
  const Case cases[] = {
      {0, 0, {UP}, 0, 0},        {5, 5, {UP}, 4, 4},     {21, 0, {DOWN}, 22, 1},
      {99, 78, {DOWN}, 99, 78},  {22, 1, {LEFT}, 0, 0},  // below 23: to the first line
      {23, 2, {LEFT}, 1, 1},     {0, 0, {RIGHT}, 22, 1}, {76, 60, {RIGHT}, 98, 77},
      {77, 60, {RIGHT}, 99, 78},  // 77 + 23 is past the list: to the last line
  };
  std::string content;
  for (int k = 0; k < 100; ++k) content += std::to_string(k) + " no numbers pair\n";
  writeText("cht/cheat.txt", content);
  runImport(0, {KEY_SELECT});
  ASSERT_EQ(cheat_import_list.lines.size(), 100u);
  for (const Case& c : cases) {
    cheat_import_list.cursor = c.cursor;
    cheat_import_list.top = c.top;
    EXPECT_EQ(runImport(0, c.keys + std::vector<SDLKey>{KEY_A, KEY_SELECT}), 0)
        << c.cursor;  // A: nothing to import
    EXPECT_EQ(cheat_import_list.cursor, c.cursorAfter) << "from " << c.cursor;
    EXPECT_EQ(cheat_import_list.top, c.topAfter) << "from " << c.cursor;
  }
  cheat_import_list.cursor = 30;
  cheat_import_list.top = 20;
  runImport(0, {KEY_SELECT});
  Pixels screen = copy_screen();
  EXPECT_TRUE(shows_text(screen, 0, 5, padded("20 no numbers pair", 52), COLOUR_ITEM));
  EXPECT_TRUE(shows_text(screen, 0, 105, padded("30 no numbers pair", 52), COLOUR_CURSOR));
}

TEST_F(CheatMenuTest, ListIsReadOnceAndAMissingFileGivesItsPlaceholder) {
  runImport(0, {KEY_A, KEY_SELECT});  // no file: the placeholder holds no numbers
  EXPECT_EQ(cheat_import_list.lines, std::vector<std::string>{"no cheat file found !"});
  EXPECT_EQ(cheat_table()[0].state, CHEAT_EMPTY);

  writeText("cht/cheat.txt", "2D-9 Infinite lives\n");  // as after the editor: not read again
  EXPECT_EQ(runImport(0, {KEY_A, KEY_SELECT}), 0);
  EXPECT_EQ(cheat_import_list.lines, std::vector<std::string>{"no cheat file found !"});
}

TEST_F(CheatMenuTest, ImportEntryTargetsTheFirstEmptyOrTheHighlightedCheat) {
  writeText("cht/cheat.txt", "2D-9 Infinite lives\n");
  cheat_menu_state.cheat_menu_item = 8;
  cheat_menu_state.cheat_cursor = 6;
  fillTable("1100000000");
  runMenu({KEY_A, KEY_A, KEY_Y});  // A opens the list, A there imports its line
  EXPECT_EQ(tableStates(), "1110000000");
  EXPECT_EQ(cheat_table()[2].address, 0x2D);

  fillTable("2222222222");
  runMenu({KEY_A, KEY_A, KEY_Y});
  EXPECT_EQ(tableStates(), "2222221222");
  EXPECT_STREQ(cheat_table()[6].comment, "Infinite lives");

  // SELECT leaves the list once released: still held, the menu would take it
  // for its own leave.
  tap({KEY_NONE, KEY_A});
  test::pushKey(KEY_SELECT, true);
  test::pushKey(KEY_NONE, true);
  test::pushKey(KEY_SELECT, false);
  tap({DOWN, KEY_Y});
  test::runScreen(cheat_menu_open());
  EXPECT_EQ(cheat_menu_state.cheat_menu_item, 9);
}

// ---- Other screens, files and the program's end

TEST_F(CheatMenuTest, LoadSaveEditAndKeyboardEntries) {
  struct LoadCase {
    int result;
    const char* message;
    UiColour colour;
  };
  // The requester opens on "..", broken.cht (a name with no file behind it), good.cht.
  writeText("./cht/good.cht", "1,2200,9,Cheat 2200\n");
  std::filesystem::create_symlink("./nowhere.cht", "./cht/broken.cht");
  const LoadCase loads[] = {
      {1, "File loaded !", COLOUR_YELLOW}, {-1, "Can't load file !", COLOUR_RED}, {0, nullptr, {}}};
  for (const LoadCase& c : loads) {
    PollClock::pauses().clear();
    file_requester_reset();
    cheat_menu_state.cheat_menu_item = 11;
    if (c.result == 0)
      runMenu({KEY_A, KEY_Y, KEY_Y});  // the requester is left without a pick
    else
      runMenu(std::vector<SDLKey>{KEY_A, DOWN} +
              (c.result == 1 ? std::vector<SDLKey>{DOWN} : std::vector<SDLKey>{}) +
              std::vector<SDLKey>{KEY_B, KEY_Y});
    if (c.message)
      EXPECT_TRUE(messageShown(c.message, c.colour)) << c.result;
    else
      EXPECT_TRUE(PollClock::pauses().empty());
  }
  EXPECT_EQ(tableStates(), "1000000000") << "good.cht was loaded";

  // The editor and the keyboard menu open over the cheat menu; the keyboard
  // menu takes its place, so both close together.
  cheat_menu_state.cheat_menu_item = 9;
  tap({KEY_NONE, RIGHT});
  ASSERT_TRUE(cheat_menu_open());
  ASSERT_TRUE(test::passUntil([] { return menu_depth() == 2; }));
  EXPECT_EQ(menu_top()->reading, MenuReading::Typing) << "the editor";
  ASSERT_NE(editor_document(), nullptr);
  EXPECT_EQ(editor_document()->name, "./cht/cheat.txt");
  EXPECT_NE(editor_title().find("cht/cheat.txt"), std::string::npos) << "the editor says what it edits";
  menu_close_top();
  EXPECT_EQ(menu_top()->draw, cheat_menu_draw);

  tap({KEY_LTRIGGER});
  ASSERT_TRUE(test::passUntil([] { return menu_depth() == 2; }));
  EXPECT_EQ(menu_top()->draw, keyboard_menu_draw);
  menu_close_top();
  EXPECT_EQ(menu_depth(), 0) << "the cheat menu left with the keyboard menu";
  test::drainEvents();
  buttons_reset();

  std::filesystem::remove_all("cht");
  PollClock::pauses().clear();
  cheat_menu_state.cheat_menu_item = 12;
  runMenu({KEY_B, KEY_Y});
  EXPECT_TRUE(messageShown("Can't save file !", COLOUR_RED));
}

TEST_F(CheatMenuTest, WithoutASnapshotNothingIsScannedOrAdded) {
  opened.deny_snapshot = true;
  session().console().memory.base()[0x1800] = 3;  // would match 3 -> 3
  cheat_menu_state.cheat_menu_item = 3;
  runMenu({KEY_A, DOWN, KEY_A, KEY_Y});  // Add Cheat, then Save RAM
  EXPECT_EQ(cheat_menu_state.ram_snapshot, nullptr);
  EXPECT_EQ(cheat_menu_state.match_count, 0);
  EXPECT_EQ(tableStates(), "0000000000");
  EXPECT_TRUE(messageShown("No address to add !", COLOUR_YELLOW));
  EXPECT_TRUE(messageShown("Not enough memory !", COLOUR_RED));

  opened.deny_snapshot = false;  // memory to spare now: Save RAM takes it
  runMenu({KEY_A, KEY_Y});
  ASSERT_NE(cheat_menu_state.ram_snapshot, nullptr);
  EXPECT_EQ(cheat_menu_state.match_count, 1);
  EXPECT_TRUE(messageShown("Ram saved !", COLOUR_YELLOW));
}

TEST_F(CheatMenuTest, StartWithBothTriggersAsksTheProgramToEnd) {
  // RTRIGGER first: alone it resets the cheats, and LTRIGGER alone would leave.
  tap({KEY_NONE});
  test::pushKey(KEY_RTRIGGER, true);
  test::pushKey(KEY_START, true);
  test::pushKey(KEY_LTRIGGER, true);
  ASSERT_TRUE(cheat_menu_open());
  bool asked = false;
  for (int pass = 0; pass < 100 && !asked; ++pass) {
    menu_step_top();
    asked = menu_take_quit();
  }
  EXPECT_TRUE(asked);
  EXPECT_FALSE(quit_requested()) << "the application ends the program, not the screen";
  EXPECT_EQ(menu_depth(), 1) << "no keyboard menu opened";
  menu_close_above(0);
  quit_forget();
  buttons_reset();
  test::drainEvents();

  tap({KEY_NONE});
  test::pushKey(KEY_START, true);
  test::pushKey(KEY_LTRIGGER, true);
  test::pushKey(KEY_RTRIGGER, true);
  EXPECT_FALSE(test::runScreen(cheat_import_open(0)) && cheat_import_imported());
  EXPECT_TRUE(quit_requested());
  quit_forget();
  buttons_reset();
}

// ---- On a running machine

TEST_F(CheatMenuTest, EnabledCheatHoldsItsByteEveryFrame) {
  // The game clears 0x2200 over and over; the cheat puts it back before each frame.
  const test::Bytes program = {0xA9, 0x00, 0x8D, 0x00,
                               0x22, 0x4C, 0x00, 0xC0};  // LDA #0; STA $2200; JMP $C000
  test::Bytes image = test::makeA78(test::makeRom(0xC000, 0xC000, program));
  ASSERT_TRUE(session().console().cartridge.loadData(image.data(), uint32_t(image.size())));
  session().console().reset();
  ASSERT_TRUE(session().console().active());
  cheat_set(0, 0x2200, 0x63, "lives");
  cheat_set(1, 0x2300, 0x77, "off");
  cheat_table()[1].state = CHEAT_DISABLED;
  session().console().memory.base()[0x2200] = 0x05;
  MachineInput input{};
  for (int frame = 0; frame < 5; ++frame) {
    cheats_apply();  // as the input step does before each frame
    EXPECT_EQ(session().console().memory.base()[0x2200], 0x63) << frame;
    session().console().runFrame(input);
    EXPECT_EQ(session().console().memory.base()[0x2200], 0x00) << "the game ran, frame " << frame;
  }
  EXPECT_EQ(session().console().memory.base()[0x2300], 0x00);
}

// ---- End to end

TEST_F(CheatMenuTest, FindAByteAddItSaveAndLoadItBack) {
  session().console().memory.base()[0x2200] = 0x00;
  runMenu({KEY_Y});  // the first opening takes a snapshot
  session().console().memory.base()[0x2200] = 0x04;
  runMenu(repeated(UP, 7) + std::vector<SDLKey>{KEY_B, KEY_Y});  // "Save RAM" with 0x04
  ASSERT_EQ(cheat_menu_state.cheat_menu_item, 4);
  EXPECT_TRUE(messageShown("Ram saved !", COLOUR_YELLOW));
  session().console().memory.base()[0x2200] = 0x05;  // the game changes the byte

  runMenu(repeated(UP, 4) +                                        // Scan Old
          std::vector<SDLKey>{RIGHT, DOWN, RIGHT, RIGHT, DOWN} +   // 4, Scan New 5
          repeated(RIGHT, 6) + std::vector<SDLKey>{DOWN, KEY_A} +  // Poke Value 9, Add Cheat
          repeated(DOWN, 9) + std::vector<SDLKey>{KEY_B} +         // Save cheat
          std::vector<SDLKey>{DOWN, KEY_A} +                       // Reset cheat
          std::vector<SDLKey>{UP, UP, KEY_A, DOWN, KEY_B} +        // Load cheat: default.cht
          std::vector<SDLKey>{DOWN, DOWN, DOWN, KEY_A});           // Back to Menu
  EXPECT_EQ(cheat_menu_state.match_count, 1);
  EXPECT_EQ(cheat_menu_state.match_addresses[0], 0x2200);
  test::Bytes saved = test::readFile("./cht/default.cht");
  EXPECT_EQ(std::string(saved.begin(), saved.end()), "1,2200,9,Cheat 2200\n");
  EXPECT_TRUE(messageShown("File saved !", COLOUR_YELLOW));
  EXPECT_TRUE(messageShown("Reset cheat !", COLOUR_YELLOW));
  EXPECT_TRUE(messageShown("File loaded !", COLOUR_YELLOW));
  EXPECT_EQ(tableStates(), "1000000000");
  EXPECT_EQ(cheat_table()[0].address, 0x2200);
  EXPECT_EQ(cheat_table()[0].value, 0x09);
  EXPECT_STREQ(cheat_table()[0].comment, "Cheat 2200");
  EXPECT_EQ(cheat_menu_state.cheat_menu_item, 14);
}

}  // namespace
