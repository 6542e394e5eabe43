// The file requester: folder listings (kinds, order, hidden names, the limit),
// the screen driven by real key events (walking the tree, moving, letter
// search on the virtual keyboard, deleting, the preview) and the loads of the
// picked file.
#include <sys/stat.h>

#include "App.h"
#include "FileRequester.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Buttons.h"
#include "Cartridge.h"
#include "Cheats.h"
#include "FrontEndHome.h"
#include "Input.h"
#include "RunScreens.h"
#include "Session.h"
#include "Settings.h"
#include "Slots.h"
#include "Toolkit.h"
#include "Vkbd.h"

namespace {

namespace fs = std::filesystem;

// The handheld's buttons as the desktop build's keys.
constexpr SDLKey K_X = SDLK_SPACE, K_A = SDLK_LCTRL, K_B = SDLK_LALT, K_Y = SDLK_LSHIFT;
constexpr SDLKey K_SELECT = SDLK_ESCAPE, K_START = SDLK_RETURN, K_LTRIGGER = SDLK_TAB,
                 K_RTRIGGER = SDLK_BACKSPACE;
constexpr SDLKey K_NONE = SDLK_F1;  // a key the handheld lacks

// A clock whose time moves only when the code sleeps, with actions (key
// events, file changes) due at given times. A script that fails to leave the
// screen is ended by SELECT taps once a minute of its time has passed, and
// the test then fails instead of hanging.
struct ScriptedClock {
  struct Due {
    uint64_t at;
    std::function<void()> action;
  };
  uint64_t now = 1000000;
  uint64_t watchdog = 0;
  bool watchdog_fired = false;
  std::vector<Due> due;
};
ScriptedClock script;

void run_due() {
  for (size_t i = 0; i < script.due.size();) {
    if (script.due[i].at > script.now) {
      ++i;
      continue;
    }
    std::function<void()> action = script.due[i].action;
    script.due.erase(script.due.begin() + static_cast<std::ptrdiff_t>(i));
    action();
  }
  if (script.now > script.watchdog) {
    script.watchdog_fired = true;
    script.watchdog = script.now + 1000000;
    test::tapKeys({K_SELECT, K_SELECT});
  }
}
uint32_t script_now_ms() { return uint32_t(script.now / 1000); }
uint64_t script_now_us() { return script.now; }
void script_sleep_ms(uint32_t ms) {
  script.now += uint64_t(ms) * 1000;
  run_due();
}
void install_script_clock() {
  static const TickSource source = {script_now_ms, script_sleep_ms, script_now_us};
  script.due.clear();
  script.watchdog = script.now + 60000000;
  script.watchdog_fired = false;
  ticks_set_source(&source);
}
// The action runs once the code has slept past ms from now.
void after_ms(uint32_t ms, std::function<void()> action) {
  script.due.push_back({script.now + ms * 1000ull, action});
}

// A key script: taps, and chords held together.
struct Step {
  SDLKey key;
  bool down;
};
using Script = std::vector<Step>;
Script taps(std::initializer_list<SDLKey> keys) {
  Script steps;
  for (SDLKey key : keys) {
    steps.push_back({key, true});
    steps.push_back({key, false});
  }
  return steps;
}
Script chord(std::initializer_list<SDLKey> keys) {
  Script steps;
  for (SDLKey key : keys) steps.push_back({key, true});
  for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) steps.push_back({*it, false});
  return steps;
}
Script operator+(Script a, const Script& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
void push(const Script& steps) {
  for (const Step& step : steps) test::pushKey(step.key, step.down);
}

// Letters typed on the virtual keyboard's letter set: the d-pad picks the
// cell, a face button the character.
Script type_a() { return chord({SDLK_UP, SDLK_LEFT, K_Y}); }
Script type_b() { return chord({SDLK_UP, SDLK_LEFT, K_B}); }
Script type_z() { return chord({SDLK_DOWN, SDLK_RIGHT, K_A}); }
Script type_space() { return taps({K_B}); }

test::Bytes cartridge(const std::string& title) {
  test::HeaderFields fields;
  fields.title = title;
  return test::makeA78(test::makeRom(0x4000, 0xC000, {0x4C, 0x00, 0xC0}), fields);
}
void touch(const std::string& path) { test::writeFile(path, {'x'}); }
void write_text(const std::string& path, const std::string& text) {
  test::writeFile(path, test::Bytes(text.begin(), text.end()));
}

std::vector<std::string> names(const Listing& listing) {
  std::vector<std::string> out;
  for (const ListingEntry& entry : listing) out.push_back(entry.name);
  return out;
}

class RequesterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_script_clock();
    settings_set_startup_values();
    if (!ui_screen()) {
      ASSERT_EQ(test::openScreen(), 1) << SDL_GetError();
    }
    ui_forget_images();  // no help.png here: the screen shows only what is drawn
    vkbd_reset();
    vkbd_load();
    keymap_reset_defaults();
    buttons_reset();
    test::drainEvents();
    file_requester_reset();
    scan_slots("");
    ui_fill_screen(0);
  }
  void TearDown() override {
    EXPECT_FALSE(script.watchdog_fired) << "the script did not leave the screen";
    test::drainEvents();
    buttons_reset();  // a release left in the queue must not leave a key held for the next test
    ticks_set_source(nullptr);
  }

  // The screen from the folder, on the script; it has to leave the screen.
  static int browse(const std::string& folder, const Script& steps, std::string* pickedOut = nullptr,
                    std::string* folderOut = nullptr, FileKind kind = FILE_KIND_CARTRIDGE) {
    push(steps);
    std::string picked, directory = folder;
    const int result =
        test::runScreen(file_browser_open(kind, directory)) && file_requester_take_pick(picked);
    if (pickedOut) *pickedOut = picked;
    if (folderOut) *folderOut = directory;
    return result;
  }
  // The whole requester; it starts by waiting for a release, which reads one
  // event. A cartridge picked is loaded as the application loads it.
  static int request(FileKind kind, const Script& steps) {
    push(taps({K_NONE}) + steps);
    if (kind != FILE_KIND_CARTRIDGE)
      return test::runScreen(file_requester_open_load(kind)) ? file_requester_load_result() : 0;
    std::string picked;
    if (!test::runScreen(file_requester_open_pick(kind)) || !file_requester_take_pick(picked)) return 0;
    return load_game_file(picked.c_str());
  }

  static bool area_has(int x, int y, int w, int h, UiColour colour) {
    SDL_Surface* screen = ui_screen();
    const uint16_t wanted = uint16_t(ui_map_rgb(colour));
    for (int row = y; row < y + h; ++row) {
      const uint16_t* line = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(screen->pixels) +
                                                               row * screen->pitch);
      for (int column = x; column < x + w; ++column)
        if (line[column] == wanted) return true;
    }
    return false;
  }
  // The list row (0 to 19) drawn in the highlight's colour, -1 for none.
  static int highlighted_row() {
    for (int row = 0; row < REQUESTER_ROWS; ++row)
      if (area_has(0, 15 + 10 * row, 168, 10, COLOUR_SELECTED)) return row;
    return -1;
  }

  test::FrontEndHome home;
};

// ---------------------------------------------------------------- listings

TEST(FileKindOf, GoesByTheLastExtensionIgnoringCase) {
  struct Case {
    const char* name;
    FileKind kind;
  };
  const Case cases[] = {
      {"Game.A78", FILE_KIND_CARTRIDGE},
      {"game.bin", FILE_KIND_CARTRIDGE},
      {"GAME.ROM", FILE_KIND_CARTRIDGE},
      {"x.KBD", FILE_KIND_KEYBOARD},
      {"x.joy", FILE_KIND_JOYSTICK},
      {"x.Cht", FILE_KIND_CHEAT},
      {"a.b.set", FILE_KIND_SETTINGS},
      {"pack.ZIP", FILE_KIND_ARCHIVE},
      {"README", FILE_KIND_NONE},
      {"notes.txt", FILE_KIND_NONE},
      {"game.a78.txt", FILE_KIND_NONE},
      {"game.", FILE_KIND_NONE},
      {"./my.roms/README", FILE_KIND_NONE},  // a "." in a folder is no extension
      {"./roms/x.a78", FILE_KIND_CARTRIDGE},
  };
  for (const Case& c : cases) EXPECT_EQ(file_kind_of(c.name), c.kind) << c.name;
}

TEST(CompareEntries, FoldersFirstThenNamesWithoutCase) {
  struct Case {
    ListingEntry a, b;
    int sign;
  };
  const Case cases[] = {
      {{FILE_KIND_NONE, true, "zeta/"}, {FILE_KIND_CARTRIDGE, false, "apple.a78"}, -1},
      {{FILE_KIND_CARTRIDGE, false, "apple.a78"}, {FILE_KIND_CARTRIDGE, false, "Banana.a78"}, -1},
      {{FILE_KIND_CARTRIDGE, false, "AB.a78"}, {FILE_KIND_CARTRIDGE, false, "ABC.a78"}, -1},
      {{FILE_KIND_NONE, true, "Alpha/"}, {FILE_KIND_NONE, true, "alpha/"}, 0},
      // A name comes before a longer one that starts with it, also when that
      // one goes on with a byte of 0x80 or above, which otherwise sorts
      // before every ASCII character.
      {{FILE_KIND_NONE, false, "AB"}, {FILE_KIND_NONE, false, "ab\xE9"}, -1},
      {{FILE_KIND_NONE, false, "AB\xE9"}, {FILE_KIND_NONE, false, "ABC"}, -1},
  };
  for (const Case& c : cases) {
    const int forward = compare_entries(c.a, c.b);
    const int backward = compare_entries(c.b, c.a);
    EXPECT_EQ((forward > 0) - (forward < 0), c.sign) << c.a.name << " vs " << c.b.name;
    EXPECT_EQ((backward > 0) - (backward < 0), -c.sign) << c.b.name << " vs " << c.a.name;
  }
}

TEST_F(RequesterTest, ListsFoldersThenFilesOfTheKindInOrder) {
  for (const char* folder : {"roms/games", "roms/Alpha", "roms/.hidden"}) fs::create_directories(folder);
  for (const char* file : {"Game.A78", "game.bin", "GAME.ROM", "notes.txt", "README", "pack.zip", "apple.a78",
                           "Banana.a78", "ABC.a78", "AB.a78", ".secret.a78", "map.kbd"})
    touch(std::string("roms/") + file);
  Listing listing;
  list_directory(listing, "./roms/", FILE_KIND_CARTRIDGE);
  const std::vector<std::string> want = {"..",       "Alpha/",    "games/",     "AB.a78",
                                         "ABC.a78",  "apple.a78", "Banana.a78", "Game.A78",
                                         "game.bin", "GAME.ROM",  "pack.zip"};
  EXPECT_EQ(names(listing), want);
  EXPECT_TRUE(listing[0].directory);
  EXPECT_TRUE(listing[1].directory);
  EXPECT_EQ(listing[3].kind, FILE_KIND_CARTRIDGE);
  EXPECT_FALSE(listing[3].directory);
  EXPECT_EQ(listing.back().kind, FILE_KIND_ARCHIVE);
}

TEST_F(RequesterTest, ArchivesAreListedExceptForMappingsAndJoystickProfiles) {
  fs::create_directories("mixed");
  for (const char* file : {"pack.zip", "a.a78", "a.kbd", "a.joy", "a.cht", "a.set", "a.txt"})
    touch(std::string("mixed/") + file);
  struct Case {
    FileKind kind;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {FILE_KIND_CARTRIDGE, {"..", "a.a78", "pack.zip"}},
      {FILE_KIND_KEYBOARD, {"..", "a.kbd"}},
      {FILE_KIND_JOYSTICK, {"..", "a.joy"}},
      {FILE_KIND_CHEAT, {"..", "a.cht", "pack.zip"}},
      {FILE_KIND_SETTINGS, {"..", "a.set", "pack.zip"}},
  };
  for (const Case& c : cases) {
    Listing listing;
    list_directory(listing, "./mixed/", c.kind);
    EXPECT_EQ(names(listing), c.want) << "kind " << c.kind;
  }
}

TEST_F(RequesterTest, OnlyRegularFilesAndFoldersAreListed) {
  touch("roms/plain.a78");
  ASSERT_EQ(mkfifo("roms/pipe.a78", 0600), 0);
  Listing listing;
  list_directory(listing, "./roms/", FILE_KIND_CARTRIDGE);
  EXPECT_EQ(names(listing), (std::vector<std::string>{"..", "plain.a78"}));
}

TEST_F(RequesterTest, OnlyTheTopFolderHasNoParentEntry) {
  Listing listing;
  list_directory(listing, "./", FILE_KIND_CARTRIDGE);
  ASSERT_FALSE(listing.empty());
  EXPECT_EQ(listing[0].name, "cht/");  // the home's folders, sorted, and no ".."
  for (const ListingEntry& entry : listing) EXPECT_NE(entry.name, "..");

  list_directory(listing, "./absent/", FILE_KIND_CARTRIDGE);
  EXPECT_EQ(names(listing), std::vector<std::string>{".."});
}

TEST_F(RequesterTest, ListingHoldsEveryEntrySorted) {
  fs::create_directories("roms/big");
  for (int i = 0; i < 2100; ++i) touch("roms/big/g" + std::to_string(i) + ".a78");
  Listing listing;
  list_directory(listing, "./roms/big/", FILE_KIND_CARTRIDGE);
  ASSERT_EQ(listing.size(), 2101u);  // and the ".."
  EXPECT_EQ(listing[0].name, "..");
  for (size_t i = 2; i < listing.size(); ++i) EXPECT_LT(compare_entries(listing[i - 1], listing[i]), 0) << i;
}

// ---------------------------------------------------------------- the screen

TEST_F(RequesterTest, WalksDownAndUpTheTree) {
  for (const char* folder : {"roms/alpha", "roms/games", "roms/zeta"}) fs::create_directories(folder);
  touch("roms/games/inner.a78");
  // ./roms/ lists "..", alpha/, games/, zeta/; ./roms/games/ lists "..", inner.a78.
  struct Case {
    const char* what;
    const char* start;
    Script steps;
    int result;
    const char* picked;
    int cursor;
  };
  const Case cases[] = {
      {"B enters, A picks", "./roms/", taps({SDLK_DOWN, SDLK_DOWN, K_B, SDLK_DOWN, K_A}), 1,
       "./roms/games/inner.a78", 1},
      {"X goes up onto the folder left", "./roms/games/", taps({K_X, K_Y}), 0, "", 2},
      {"A on .. goes up alike", "./roms/games/", taps({K_A, K_Y}), 0, "", 2},
      {"up to the top, where X stays", "./roms/", taps({K_X, K_X, K_Y}), 0, "",
       4},  // cht/ graphics/ joy/ kbd/ roms/
      {"SELECT backs out too", "./roms/", taps({SDLK_DOWN, K_SELECT}), 0, "", 1},
  };
  for (const Case& c : cases) {
    requester_cursor = 0;
    std::string picked, folder;
    EXPECT_EQ(browse(c.start, c.steps, &picked, &folder), c.result) << c.what;
    EXPECT_EQ(picked, c.picked) << c.what;
    EXPECT_EQ(requester_cursor, c.cursor) << c.what;
    // The folder handed in changes only when a file is picked.
    EXPECT_EQ(folder, c.result == 1 ? "./roms/games/" : c.start) << c.what;
  }
}

TEST_F(RequesterTest, FolderLeftShowsOnTheFourthRowWhereTheListAllows) {
  for (int i = 0; i < 60; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "roms/d%02d", i);
    fs::create_directories(name);
  }
  struct Case {
    const char* from;
    int cursor;
    int row;
  };
  const Case cases[] = {
      {"./roms/d30/", 31, 3},
      {"./roms/d58/", 59, 18},  // 61 entries: the window stops at the last full page, 41 to 60
      {"./roms/d01/", 2, 2},
  };
  for (const Case& c : cases) {
    ui_fill_screen(0);
    EXPECT_EQ(browse(c.from, taps({K_X, K_Y})), 0);
    EXPECT_EQ(requester_cursor, c.cursor) << c.from;
    EXPECT_EQ(highlighted_row(), c.row) << c.from;
  }
}

TEST_F(RequesterTest, MovesWithoutWrapping) {
  for (int i = 0; i < 25; ++i) touch("roms/f" + std::to_string(100 + i) + ".a78");  // 26 entries with ".."
  struct Case {
    int from;
    Script steps;
    int cursor;
  };
  const Case cases[] = {
      {0, taps({SDLK_DOWN, SDLK_DOWN, SDLK_DOWN}), 3},
      {0, taps({SDLK_UP}), 0},
      {25, taps({SDLK_DOWN}), 25},
      {0, taps({SDLK_RIGHT}), 10},
      {0, taps({SDLK_RIGHT, SDLK_RIGHT, SDLK_RIGHT}), 25},
      {15, taps({SDLK_LEFT}), 5},
      {5, taps({SDLK_LEFT}), 0},
      {4, chord({K_LTRIGGER, SDLK_RIGHT}), 4},  // not exactly RIGHT
      // Every change is handled: DOWN, DOWN with LEFT (not exactly LEFT), DOWN.
      {4, chord({SDLK_DOWN, SDLK_LEFT}), 7},
      {50, {}, 0},  // a highlight beyond the listing starts at 0
  };
  for (const Case& c : cases) {
    requester_cursor = c.from;
    EXPECT_EQ(browse("./roms/", c.steps + taps({K_Y})), 0);
    EXPECT_EQ(requester_cursor, c.cursor) << "from " << c.from;
  }
}

TEST_F(RequesterTest, HeldDownMovesAboutEvery150Milliseconds) {
  for (int i = 0; i < 25; ++i) touch("roms/f" + std::to_string(100 + i) + ".a78");
  test::pushKey(SDLK_DOWN, true);
  after_ms(1000, [] { push(Script{{SDLK_DOWN, false}} + taps({K_Y})); });
  EXPECT_EQ(browse("./roms/", {}), 0);
  // The press at once, then a repeat each time more than 150 ms have passed.
  EXPECT_EQ(requester_cursor, 7);
}

TEST_F(RequesterTest, LetterSearchStepsThroughTheEntriesOfALetter) {
  fs::create_directories("roms/Asteroids");
  for (const char* file : {"Adventure.a78", "Atlantis.a78", "Battlezone.a78"})
    touch(std::string("roms/") + file);
  // "..", Asteroids/, Adventure.a78, Atlantis.a78, Battlezone.a78
  struct Case {
    const char* what;
    Script typed;
    int cursor;
  };
  const Case cases[] = {
      {"a", type_a(), 1},
      {"aa", type_a() + type_a(), 2},
      {"aaa", type_a() + type_a() + type_a(), 3},
      {"aaaa wraps", type_a() + type_a() + type_a() + type_a(), 1},
      {"b", type_b(), 4},
      {"a b a starts again", type_a() + type_b() + type_a(), 1},
      {"z has no match", type_z(), 0},
      {"a, then DOWN: a scans again", type_a() + taps({K_SELECT, SDLK_DOWN, K_START}) + type_a(), 1},
  };
  for (const Case& c : cases) {
    requester_cursor = 0;
    // START opens the keyboard, SELECT closes it, Y leaves.
    EXPECT_EQ(browse("./roms/", taps({K_START}) + c.typed + taps({K_SELECT, K_Y})), 0) << c.what;
    EXPECT_EQ(requester_cursor, c.cursor) << c.what;
  }
}

// An idle requester reads the buttons less often, but every press still counts.
TEST_F(RequesterTest, SevenPressesAHundredMillisecondsApartMoveSevenRows) {
  for (int i = 0; i < 10; ++i) touch("roms/f" + std::to_string(i) + ".a78");
  for (uint32_t k = 0; k < 7; ++k) after_ms(100 * k + 100, [] { push(taps({SDLK_DOWN})); });
  after_ms(1000, [] { push(taps({K_Y})); });
  requester_cursor = 0;
  EXPECT_EQ(browse("./roms/", {}), 0);
  EXPECT_EQ(requester_cursor, 7);
}

// The desktop's letter keys jump without the virtual keyboard, in either case.
TEST_F(RequesterTest, TypedLettersJumpAsTheVirtualKeyboardsDo) {
  fs::create_directories("roms/Asteroids");
  for (const char* file : {"Adventure.a78", "Atlantis.a78", "Battlezone.a78"})
    touch(std::string("roms/") + file);
  struct Case {
    const char* typed;
    int cursor;
  };
  const Case cases[] = {{"a", 1}, {"aa", 2}, {"AAA", 3}, {"b", 4}, {"z", 0}};
  for (const Case& c : cases) {
    requester_cursor = 0;
    test::typeText(c.typed);
    EXPECT_EQ(browse("./roms/", taps({K_Y})), 0) << c.typed;
    EXPECT_EQ(requester_cursor, c.cursor) << c.typed;
  }
}

TEST_F(RequesterTest, KeyboardSpaceChoosesLikeB) {
  touch("roms/only.a78");
  requester_cursor = 1;
  std::string picked;
  EXPECT_EQ(browse("./roms/", taps({K_START}) + type_space(), &picked), 1);
  EXPECT_EQ(picked, "./roms/only.a78");
}

class DeleteTest : public RequesterTest {
 protected:
  void SetUp() override {
    RequesterTest::SetUp();
    fs::create_directories("roms/keep");
    for (const char* file : {"a.a78", "b.a78", "c.a78"}) touch(std::string("roms/") + file);
    // "..", keep/, a.a78, b.a78, c.a78
  }
};

TEST_F(DeleteTest, ConfirmedWithBRemovesExactlyTheHighlightedFile) {
  requester_cursor = 3;
  std::string picked;
  // After the deletion the next file moves up under the highlight.
  EXPECT_EQ(browse("./roms/", taps({K_RTRIGGER, K_B, K_A}), &picked), 1);
  EXPECT_FALSE(fs::exists("roms/b.a78"));
  EXPECT_TRUE(fs::exists("roms/a.a78"));
  EXPECT_TRUE(fs::exists("roms/c.a78"));
  EXPECT_EQ(picked, "./roms/c.a78");
}

TEST_F(DeleteTest, AnyOtherButtonCancels) {
  for (SDLKey cancel : {K_A, K_X, K_Y, SDLK_DOWN, K_RTRIGGER}) {
    requester_cursor = 3;
    std::string picked;
    EXPECT_EQ(browse("./roms/", taps({K_RTRIGGER, cancel, K_A}), &picked), 1) << cancel;
    EXPECT_TRUE(fs::exists("roms/b.a78")) << cancel;
    EXPECT_EQ(picked, "./roms/b.a78") << cancel;
  }
}

TEST_F(DeleteTest, FolderIsNeverDeleted) {
  requester_cursor = 1;
  // RTRIGGER does nothing on a folder, so the A after it enters keep/
  // instead of answering a prompt.
  EXPECT_EQ(browse("./roms/", taps({K_RTRIGGER, K_A, K_Y})), 0);
  EXPECT_EQ(requester_cursor, 0);
  EXPECT_TRUE(fs::is_directory("roms/keep"));

  // A folder that takes the file's name while the prompt waits stays too.
  requester_cursor = 3;
  push(taps({K_RTRIGGER}));
  after_ms(300, [] {
    fs::remove("roms/b.a78");
    fs::create_directories("roms/b.a78");
  });
  after_ms(600, [] { push(taps({K_B, K_Y})); });
  EXPECT_EQ(browse("./roms/", {}), 0);
  EXPECT_TRUE(fs::is_directory("roms/b.a78"));
}

TEST_F(DeleteTest, DeletingMakesTheFolderTheNextStart) {
  fs::create_directories("roms/keep");
  touch("roms/keep/old.a78");
  // keep/ holds "..", old.a78: enter it, delete, leave.
  EXPECT_EQ(request(FILE_KIND_CARTRIDGE, taps({SDLK_DOWN, K_B, SDLK_DOWN, K_RTRIGGER, K_B, K_Y})), 0);
  EXPECT_FALSE(fs::exists("roms/keep/old.a78"));
  EXPECT_EQ(file_requester_start_directory(FILE_KIND_CARTRIDGE), "./roms/keep/");
}

TEST_F(RequesterTest, PathsPastTheirLimitAreNeitherEnteredNorPicked) {
  const std::string fits(247, 'd');     // "./roms/" + 247 + "/" is 255 characters
  const std::string tooLong(248, 'e');  // 256
  fs::create_directories("roms/" + fits);
  fs::create_directories("roms/" + tooLong);
  touch("roms/" + std::string(245, 'f') + ".a78");  // 256 characters with "./roms/"
  // "..", ddd/, eee/, fff.a78
  struct Case {
    int cursor;
    int after;
  };
  const Case cases[] = {{1, 0}, {2, 2}, {3, 3}};
  for (const Case& c : cases) {
    requester_cursor = c.cursor;
    EXPECT_EQ(browse("./roms/", taps({K_A, K_Y})), 0) << c.cursor;
    EXPECT_EQ(requester_cursor, c.after) << c.cursor;
  }
}

TEST_F(RequesterTest, PreviewShowsTheCommentLineAndThePicture) {
  fs::create_directories("roms/sub");
  for (const char* file : {"game.a78", "crlf.a78", "plain.a78"}) touch(std::string("roms/") + file);
  // "..", sub/, crlf.a78, game.a78, plain.a78
  write_text("txt/GAME.TXT", std::string(70, 'W') + "\nsecond line\n");
  write_text("txt/crlf.txt", "Hi\r\n");
  SDL_Surface* picture =
      SDL_CreateRGBSurface(0, THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT, 16, 0xF800, 0x07E0, 0x001F, 0);
  SDL_FillRect(picture, nullptr, 0xF800);
  ASSERT_TRUE(write_png(picture, "save/sav_game_0.png"));
  SDL_FreeSurface(picture);
  const uint16_t red = uint16_t(ui_map_rgb(248, 0, 0));

  struct Case {
    int cursor;
    int commentEnd;  // x past the comment's last yellow pixel, 0 for no comment
    bool picture;
  };
  const Case cases[] = {
      {3, 310, true},  // " " + the first 49 characters + " " from x = 10
      {2, 28, false},  // "Hi" without the carriage return's glyph
      {4, 0, false},
      {1, 0, false},  // a folder has no preview
  };
  for (const Case& c : cases) {
    ui_fill_screen(0);
    requester_cursor = c.cursor;
    EXPECT_EQ(browse("./roms/", taps({K_Y})), 0);
    const bool comment = area_has(0, 230, 320, 10, COLOUR_YELLOW);
    EXPECT_EQ(comment, c.commentEnd != 0) << c.cursor;
    if (c.commentEnd) {
      EXPECT_TRUE(area_has(c.commentEnd - 6, 230, 6, 10, COLOUR_YELLOW)) << c.cursor;
      EXPECT_FALSE(area_has(c.commentEnd, 230, 320 - c.commentEnd, 10, COLOUR_YELLOW)) << c.cursor;
    }
    const uint16_t* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(ui_screen()->pixels) +
                                                            130 * ui_screen()->pitch);
    EXPECT_EQ(row[200] == red, c.picture) << c.cursor;
  }
}

// A name takes the screen's width where nothing sits beside its row and is
// cut with an ellipsis only past that; beside the preview picture it is cut
// to the 28 columns left of it.
TEST_F(RequesterTest, LongNamesUseTheWidthTheirRowHas) {
  const std::string long_name = "z" + std::string(70, 'W') + ".a78";
  for (int k = 0; k <= 10; ++k) touch("roms/a" + std::to_string(100 + k) + ".a78");
  touch("roms/" + long_name);
  SDL_Surface* picture =
      SDL_CreateRGBSurface(0, THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT, 16, 0xF800, 0x07E0, 0x001F, 0);
  SDL_FillRect(picture, nullptr, 0xF800);
  ASSERT_TRUE(write_png(picture, "save/sav_a100_0.png"));
  SDL_FreeSurface(picture);
  // "..", a100.a78 ... a110.a78, then the long name on row 12, at y = 135.
  const int long_row_y = 15 + 10 * 12;

  struct Case {
    int cursor;
    int last_column;  // of the long name's text
  };
  const Case cases[] = {
      {0, 52},  // ".." highlighted: no picture, the whole width
      {1, 27},  // a100.a78 has a picture: the row beside it is cut
  };
  for (const Case& c : cases) {
    ui_fill_screen(0);
    requester_cursor = c.cursor;
    EXPECT_EQ(browse("./roms/", taps({K_Y})), 0);
    EXPECT_TRUE(area_has(6 * c.last_column, long_row_y, 6, 10, COLOUR_ITEM)) << c.cursor;
    const int after = 6 * (c.last_column + 1);
    EXPECT_FALSE(area_has(after, long_row_y, std::min(12, SCREEN_WIDTH - after), 10, COLOUR_ITEM))
        << c.cursor;
    // The ellipsis: dots in the last three cells, no W's strokes above them.
    EXPECT_FALSE(area_has(6 * (c.last_column - 2), long_row_y, 18, 5, COLOUR_ITEM)) << c.cursor;
  }
}

// ---------------------------------------------------------------- loading

class LoadTest : public RequesterTest {
 protected:
  void SetUp() override {
    RequesterTest::SetUp();
    test::writeFile("roms/Good.a78", cartridge("GOOD"));
    ASSERT_EQ(request(FILE_KIND_CARTRIDGE, taps({SDLK_DOWN, K_A})), 1);  // "..", Good.a78
    ASSERT_EQ(session().game_name, "Good");
    ASSERT_EQ(session().console().cartridge.info.title, "GOOD");
    requester_cursor = 0;
  }
};

// Adds an entry to an existing archive.
void add_zip_entry(const std::string& path, const std::string& name, const test::Bytes& content) {
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_ADDINZIP);
  ASSERT_NE(zip, nullptr);
  zip_fileinfo info{};
  ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION),
            ZIP_OK);
  zipWriteInFileInZip(zip, content.data(), unsigned(content.size()));
  zipCloseFileInZip(zip);
  zipClose(zip, nullptr);
}

TEST_F(LoadTest, PickedCartridgeBecomesTheGame) {
  test::writeFile("roms/Next.a78", cartridge("NEXT"));
  touch("save/sav_Next_1.sta");
  write_text("set/Next.set", "atari_speed_limiter=45\n");
  // "..", Good.a78, Next.a78
  EXPECT_EQ(request(FILE_KIND_CARTRIDGE, taps({SDLK_DOWN, SDLK_DOWN, K_B})), 1);
  EXPECT_EQ(session().game_name, "Next");
  EXPECT_EQ(session().console().cartridge.info.title, "NEXT");
  EXPECT_TRUE(session().slots[1].used);
  EXPECT_FALSE(session().slots[0].used);
  EXPECT_EQ(session().settings.speed_limit_fps, 45);
  EXPECT_EQ(file_requester_start_directory(FILE_KIND_CARTRIDGE), "./roms/");
}

TEST_F(LoadTest, ZippedCartridgeIsFoundByItsExtension) {
  test::writeZip("roms/pack.zip", "readme.txt", {'h', 'i'});
  add_zip_entry("roms/pack.zip", "GAME.A78", cartridge("ZIPPED"));
  // "..", Good.a78, pack.zip
  EXPECT_EQ(request(FILE_KIND_CARTRIDGE, taps({SDLK_RIGHT, K_A})), 1);
  EXPECT_EQ(session().game_name, "pack");
  EXPECT_EQ(session().console().cartridge.info.title, "ZIPPED");
}

TEST_F(LoadTest, FailedLoadKeepsTheRunningGame) {
  test::writeFile("roms/bad.a78", {1, 2, 3});
  test::writeZip("roms/empty.zip", "readme.txt", {'h', 'i'});
  test::writeFile("roms/gone.a78", cartridge("GONE"));
  // "..", bad.a78, empty.zip, gone.a78, Good.a78
  struct Case {
    const char* what;
    int cursor;
  };
  const Case cases[] = {{"an image too short", 1}, {"an archive without a cartridge", 2}, {"a file gone", 3}};
  for (const Case& c : cases) {
    requester_cursor = c.cursor;
    if (c.cursor == 3) {
      after_ms(200, [] { fs::remove("roms/gone.a78"); });
      after_ms(400, [] { push(taps({K_A})); });
    }
    EXPECT_EQ(request(FILE_KIND_CARTRIDGE, c.cursor == 3 ? Script{} : taps({K_A})), -1) << c.what;
    EXPECT_EQ(session().game_name, "Good") << c.what;
    EXPECT_EQ(session().console().cartridge.info.title, "GOOD") << c.what;
  }
}

TEST_F(LoadTest, ProfileFilesLoadThroughTheirOwners) {
  write_text("set/fast.set", "atari_speed_limiter=30\n");
  write_text("kbd/swap.kbd", "X=21\n");
  write_text("joy/slow.joy", "atari_auto_fire_period=3\n");
  write_text("cht/lives.cht", "1,80,9,lives\n");
  test::writeZip("set/pack.zip", "GAME.A78", cartridge("ZIPPED"));
  // Each folder: "..", then its file (and pack.zip after fast.set).
  struct Case {
    FileKind kind;
    Script steps;
    std::function<bool()> loaded;
  };
  const Case cases[] = {
      {FILE_KIND_SETTINGS, taps({SDLK_DOWN, K_A}), [] { return session().settings.speed_limit_fps == 30; }},
      {FILE_KIND_KEYBOARD, taps({SDLK_DOWN, K_A}),
       [] { return session().keymap[KEYMAP_NORMAL][INPUT_X] == 21; }},
      {FILE_KIND_JOYSTICK, taps({SDLK_DOWN, K_A}), [] { return session().settings.auto_fire_period == 3; }},
      {FILE_KIND_CHEAT, taps({SDLK_DOWN, K_A}), [] { return cheat_table()[0].address == 0x80; }},
  };
  for (const Case& c : cases) {
    requester_cursor = 0;
    EXPECT_EQ(request(c.kind, c.steps), 1) << "kind " << c.kind;
    EXPECT_TRUE(c.loaded()) << "kind " << c.kind;
  }
  // An archive picked in the settings requester loads nothing.
  session().settings.speed_limit_fps = 60;
  requester_cursor = 0;
  EXPECT_EQ(request(FILE_KIND_SETTINGS, taps({SDLK_DOWN, SDLK_DOWN, K_A})), 1);
  EXPECT_EQ(session().settings.speed_limit_fps, 60);
  EXPECT_EQ(session().game_name, "Good");
  EXPECT_EQ(session().console().cartridge.info.title, "GOOD");
  EXPECT_EQ(file_requester_start_directory(FILE_KIND_SETTINGS), "./set/");
}

TEST_F(RequesterTest, BackingOutLoadsNothing) {
  test::writeFile("roms/Some.a78", cartridge("SOME"));
  requester_cursor = 1;
  EXPECT_EQ(request(FILE_KIND_CARTRIDGE, taps({K_Y})), 0);
  EXPECT_EQ(session().game_name, "default");
  EXPECT_EQ(request(FILE_KIND_ARCHIVE, {}), 0);  // no requester for archives alone
}

}  // namespace
