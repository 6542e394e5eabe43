// The editor's screen loop driven by real key events on a fake clock: typing
// through the virtual keyboard, the button layers, saving on leaving and the
// comment flag, the key repeat, the exit combination, and the screen read back.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "Buttons.h"
#include "Editor.h"
#include "FileIo.h"
#include "Font.h"
#include "FrontEndHome.h"
#include "KeyCodes.h"
#include "RunScreens.h"
#include "ScreenCopy.h"
#include "Session.h"
#include "Settings.h"
#include "Slots.h"
#include "TextDocument.h"
#include "Toolkit.h"
#include "Vkbd.h"

namespace {

// The handheld's buttons. The desktop's keyboard types in the editor, where
// its Space, Enter, Backspace and modifiers are text keys, so the button
// tests put the buttons on keys that type nothing.
constexpr SDLKey UP = SDLK_UP, DOWN = SDLK_DOWN, LEFT = SDLK_LEFT, RIGHT = SDLK_RIGHT;
constexpr SDLKey X = SDLK_F2, A = SDLK_F3, B = SDLK_F4, Y = SDLK_F5;
constexpr SDLKey SELECT = SDLK_ESCAPE, START = SDLK_F6, LTRIGGER = SDLK_TAB, RTRIGGER = SDLK_F7;

void putButtonsOnSilentKeys() {
  const std::pair<uint32_t, SDLKey> keys[] = {
      {BUTTON_X, X}, {BUTTON_A, A},         {BUTTON_B, B},
      {BUTTON_Y, Y}, {BUTTON_START, START}, {BUTTON_RTRIGGER, RTRIGGER},
  };
  for (const auto& [button, key] : keys) desktop_key_set(button_input(button), key);
}

using Chord = std::vector<SDLKey>;

// Each chord's keys go down in order and come up in reverse.
void pushChords(const std::vector<Chord>& chords) {
  for (const Chord& chord : chords) {
    for (SDLKey key : chord) test::pushKey(key, true);
    for (auto key = chord.rbegin(); key != chord.rend(); ++key) test::pushKey(*key, false);
  }
}

// The fake clock with things to do at set times, run when a sleep reaches
// them: keys held for a while, a pass that takes long, a look at the screen.
struct Timeline {
  struct Step {
    uint64_t at;
    std::function<void()> run;
  };
  static std::vector<Step>& steps() {
    static std::vector<Step> pending;
    return pending;
  }
  static void sleepMs(uint32_t ms) {
    test::FakeClock::microseconds() += uint64_t(ms) * 1000;
    while (!steps().empty() && steps().front().at <= test::FakeClock::microseconds()) {
      Step step = steps().front();
      steps().erase(steps().begin());
      step.run();
    }
  }
  static void install() {
    static const TickSource source = {test::FakeClock::nowMs, sleepMs, test::FakeClock::nowUs};
    steps().clear();
    ticks_set_source(&source);
  }
  // Adds a step `ms` after now, after the steps already due by then.
  static void after(uint32_t ms, std::function<void()> run) {
    const uint64_t at = test::FakeClock::microseconds() + uint64_t(ms) * 1000;
    auto place = steps().begin();
    while (place != steps().end() && place->at <= at) ++place;
    steps().insert(place, Step{at, std::move(run)});
  }
};

uint16_t pixel(int x, int y) {
  SDL_Surface* screen = ui_screen();
  return reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(screen->pixels) +
                                           y * screen->pitch)[x];
}

std::string fileText(const std::string& path) {
  test::Bytes bytes = test::readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

void writeText(const std::string& path, const std::string& text) {
  test::writeFile(path, test::Bytes(text.begin(), text.end()));
}

constexpr const char* COMMENT = "./txt/default.txt";

class EditorRun : public ::testing::Test {
 protected:
  void SetUp() override {
    test::FakeClock::install();
    settings_set_startup_values();
    if (!ui_screen()) {
      ASSERT_EQ(test::openScreen(), 1) << SDL_GetError();
    }
    ui_forget_images();  // the help image of this test's home, or none
    test::drainEvents();
    buttons_reset();
    editor_reset();
    putButtonsOnSilentKeys();
    session().game_name = "default";
    session().comment_present = false;
  }
  void TearDown() override {
    test::drainEvents();
    buttons_reset();
    Timeline::steps().clear();
    ticks_set_source(nullptr);
    desktop_keys_reset();
    buttons_set_text_entry(false);
  }

  // Runs the editor on the chords, which must end by leaving. The editor
  // starts by waiting for release, which reads one event: a key the handheld lacks.
  static void run(const char* path, const std::vector<Chord>& chords) {
    test::tapKeys({SDLK_F1});
    pushChords(chords);
    test::runScreen(editor_open(path));
  }

  static const TextDocument& document() { return *editor_document(); }

  test::FrontEndHome home;
};

TEST_F(EditorRun, ACommentTypedAndEmptiedAgainSetsAndClearsTheCommentFlag) {
  // START opens the keyboard; in the centre cell Y types 'm', A 'n' and B a
  // space; START closes it; then B starts a new line and A types a space.
  run(COMMENT, {{START}, {Y}, {A}, {B}, {A}, {START}, {B}, {A}, {SELECT}});
  EXPECT_EQ(fileText(COMMENT), "mn n\r\n \r\n");
  EXPECT_TRUE(session().comment_present);

  // The same file again: the document stays, with its cursor. LTRIGGER with
  // UP goes to the start, and Y deletes every character and the line break.
  EXPECT_EQ(document().cursor, (TextPosition{1, 1}));
  run(COMMENT, {{LTRIGGER, UP}, {Y}, {Y}, {Y}, {Y}, {Y}, {Y}, {SELECT}});
  EXPECT_FALSE(std::filesystem::exists(COMMENT));
  EXPECT_FALSE(session().comment_present);
}

TEST_F(EditorRun, ButtonLayersMoveEditSelectAndPaste) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<Chord> chords;
    std::string saved;
  };
  const Case cases[] = {
      {"moves and edits without triggers, the line moves with LTRIGGER",
       "abc\r\ndef\r\n",
       {{DOWN}, {LTRIGGER, RIGHT}, {X}, {LTRIGGER, UP}, {Y}, {B}, {A}, {SELECT}},
       "\r\n bc\r\nde\r\n"},
      {"RTRIGGER with SELECT selects, with B cuts, with A pastes",
       "hello world\r\n",
       {{RTRIGGER, SELECT},
        {RIGHT},
        {RIGHT},
        {RIGHT},
        {RIGHT},
        {RIGHT},
        {RTRIGGER, B},
        {LTRIGGER, RIGHT},
        {RTRIGGER, A},
        {SELECT}},
       " worldhello\r\n"},
      {"RTRIGGER with X copies, the word moves find the place",
       "one two three\r\n",
       {{RTRIGGER, RIGHT},
        {RTRIGGER, SELECT},
        {RTRIGGER, RIGHT},
        {RTRIGGER, X},
        {LTRIGGER, DOWN},
        {RTRIGGER, A},
        {SELECT}},
       "two one two three\r\n"},
  };
  for (const Case& c : cases) {
    editor_reset();
    writeText("./set/edit.txt", c.file);
    run("./set/edit.txt", c.chords);
    EXPECT_EQ(fileText("./set/edit.txt"), c.saved) << c.what;
  }
  EXPECT_FALSE(session().comment_present);  // other files leave the comment flag alone
}

// The desktop's own keyboard types: characters (Shift a modifier, not Y),
// Backspace, Enter and the arrows; Ctrl with Enter still opens the virtual
// keyboard, whose buttons are the keys again until it closes.
TEST_F(EditorRun, ThePhysicalKeyboardTypesAndTheVirtualOneStaysAvailable) {
  desktop_keys_reset();
  test::tapKeys({SDLK_F1});
  test::pushKey(SDLK_LSHIFT, true);
  test::typeText("H");
  test::pushKey(SDLK_LSHIFT, false);
  test::typeText("i x");
  test::tapKeys({SDLK_BACKSPACE, SDLK_RETURN});
  test::typeText("y");
  test::tapKeys({SDLK_LEFT});
  test::typeText("z");
  test::pushKey(SDLK_LCTRL, true);
  test::pushKey(SDLK_RETURN, true, '\r', KMOD_LCTRL);
  test::pushKey(SDLK_RETURN, false);
  test::pushKey(SDLK_LCTRL, false);
  test::tapKeys({SDLK_LSHIFT, SDLK_RETURN});  // Y in the centre cell types 'm'; START closes
  test::typeText("k");
  test::tapKeys({SDLK_ESCAPE});
  test::runScreen(editor_open(COMMENT));
  EXPECT_EQ(fileText(COMMENT), "Hi \r\nzmky\r\n");
  EXPECT_FALSE(buttons_text_entry()) << "typing ends with the editor";
}

TEST_F(EditorRun, TheKeyboardsEditingCodes) {
  // In the number set: LEFT with X types a tab, the centre's A '5', RIGHT with
  // X a line break; the centre's Y empties the line and X is backspace; RIGHT
  // with B goes to the start of the document.
  run(COMMENT, {{START},
                {LTRIGGER},
                {LEFT, X},
                {A},
                {RIGHT, X},
                {A},
                {A},
                {Y},
                {A},
                {X},
                {A},
                {RIGHT, B},
                {A},
                {LTRIGGER},
                {START},
                {SELECT}});
  EXPECT_EQ(fileText(COMMENT), "5\t5\r\n5\r\n");
}

TEST_F(EditorRun, AnUnmodifiedDocumentIsNotWrittenAndADifferentFileReplacesIt) {
  writeText("./cheat.txt", "keep\nas is");
  run("./cheat.txt", {{RIGHT}, {RIGHT}, {SELECT}});
  EXPECT_EQ(fileText("./cheat.txt"), "keep\nas is");
  for (const std::string& name : test::folderNames("."))
    EXPECT_FALSE(FileIo::isOurTemporaryName(name)) << name;

  writeText("./cheat.txt", "changed on disk\r\n");
  run("./cheat.txt", {{SELECT}});
  EXPECT_EQ(document().cursor, (TextPosition{0, 2}));  // the same file: the document in memory stays
  EXPECT_EQ(text_serialize(document()), "keep\nas is");

  writeText(COMMENT, "note\r\n");
  run(COMMENT, {{SELECT}});
  EXPECT_EQ(document().name, COMMENT);
  EXPECT_EQ(text_serialize(document()), "note\r\n");
  EXPECT_EQ(document().cursor, (TextPosition{0, 0}));

  // A name too long for a path is not edited at all.
  const std::string tooLong = "./txt/" + std::string(260, 'n') + ".txt";
  run(tooLong.c_str(), {});
  EXPECT_EQ(document().name, COMMENT);
}

// A save that cannot be written (here the comment folder is a plain file, as
// good as a full disk to the writer) is reported, and the edits stay.
TEST_F(EditorRun, AFailedSaveSaysSoAndKeepsTheDocumentModified) {
  std::filesystem::remove_all("./txt");
  test::writeFile("./txt", {'x'});
  run(COMMENT, {{A}, {SELECT}});
  EXPECT_TRUE(document().modified);
  EXPECT_FALSE(session().comment_present);
  EXPECT_TRUE(test::showsTextOver(test::copyScreen(), 110, 110, "Can't save file !", COLOUR_RED));
  EXPECT_EQ(test::readFile("./txt"), test::Bytes{'x'});

  // With room again the next leave writes the kept edit.
  std::filesystem::remove("./txt");
  std::filesystem::create_directories("./txt");
  run(COMMENT, {{SELECT}});
  EXPECT_FALSE(document().modified);
  EXPECT_EQ(fileText(COMMENT), " \r\n");
}

TEST_F(EditorRun, HoldingAButtonRepeatsEvery150Milliseconds) {
  Timeline::install();
  test::tapKeys({SDLK_F1});
  test::pushKey(RIGHT, true);  // read 10 ms in, after the F1 release
  Timeline::after(1000, [] {
    test::pushKey(RIGHT, false);
    test::tapKeys({SELECT});
  });
  test::runScreen(editor_open(COMMENT));
  // Pressed at 10 ms, repeated at 160, 310, 460, 610, 760 and 910 ms.
  EXPECT_EQ(document().cursor, (TextPosition{0, 7}));
}

TEST_F(EditorRun, ASlowPassSwitchesToFastRepeat) {
  Timeline::install();
  test::tapKeys({SDLK_F1});
  test::pushKey(RIGHT, true);
  // The first wait after the press takes 400 ms more, as a slow redraw would.
  Timeline::after(20, [] { test::FakeClock::microseconds() += 400000; });
  Timeline::after(520, [] {
    test::pushKey(RIGHT, false);
    test::tapKeys({SELECT});
  });
  test::runScreen(editor_open(COMMENT));
  // The press, the repeat that found 410 ms gone, then one every 10 ms up to
  // 510 ms; at the 150 ms pace it would have been two.
  EXPECT_EQ(document().cursor, (TextPosition{0, 11}));
}

TEST_F(EditorRun, StartWithBothTriggersAsksTheProgramToEnd) {
  run(COMMENT, {{LTRIGGER, RTRIGGER, START}});
  EXPECT_TRUE(quit_requested());
  quit_forget();
  buttons_reset();
}

// A mid-gray help image, so that black cells and see-through pixels show.
void writeHelpImage() {
  SDL_Surface* image =
      SDL_CreateRGBSurface(0, SCREEN_WIDTH, SCREEN_HEIGHT, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  SDL_FillRect(image, nullptr, SDL_MapRGB(image->format, 128, 128, 128));
  SDL_SaveBMP(image, "./help.png");  // the image loader goes by content
  SDL_FreeSurface(image);
}

TEST_F(EditorRun, TextTabsAndTheSelectionOnTheScreen) {
  writeHelpImage();
  writeText(COMMENT, "\tAB\r\n");
  // The selection over the tab and the A; the last frame stays on the screen.
  run(COMMENT, {{RTRIGGER, SELECT}, {RIGHT}, {RIGHT}, {SELECT}});
  const uint16_t gray = uint16_t(ui_map_rgb(128, 128, 128));
  const uint16_t cyan = uint16_t(ui_map_rgb(0, 255, 255));
  const uint16_t black = uint16_t(ui_map_rgb(0, 0, 0));
  struct Cell {
    int column;
    uint8_t glyph;
    bool selected;
  };
  const Cell cells[] = {{0, 1, true}, {1, 'A', true}, {2, 'B', false}};
  for (const Cell& cell : cells)
    for (int row = 0; row < FONT_HEIGHT; ++row)
      for (int x = 0; x < FONT_WIDTH; ++x) {
        if (cell.column == 2 && x == 0) continue;  // where the cursor may blink
        const bool ink = font_row(cell.glyph, row) & (1 << (FONT_WIDTH - 1 - x));
        const uint16_t expected = cell.selected ? (ink ? gray : black) : (ink ? cyan : gray);
        ASSERT_EQ(pixel(1 + 6 * cell.column + x, 10 + row), expected)
            << "cell " << cell.column << " at " << x << "," << row;
      }
  EXPECT_EQ(pixel(0, 10), gray);
  EXPECT_EQ(pixel(1, 22), gray);  // the second row is empty
}

// The first row names what is edited, with a mark once it has unsaved
// changes; the last row says which buttons do what. The text stays between.
TEST_F(EditorRun, TitleAndKeyHintsFrameTheText) {
  writeHelpImage();
  writeText(COMMENT, "AB\r\n");
  auto row_has = [&](int y, UiColour colour) {
    const uint16_t wanted = uint16_t(ui_map_rgb(colour));
    for (int row = y; row < y + FONT_HEIGHT; ++row)
      for (int x = 0; x < SCREEN_WIDTH; ++x)
        if (pixel(x, row) == wanted) return true;
    return false;
  };
  test::tapKeys({SDLK_F1, SELECT});
  test::runScreen(editor_open(COMMENT, "Comment on game"));
  const UiColour yellow = {255, 255, 85}, hint = {170, 170, 170};
  EXPECT_TRUE(row_has(0, yellow));
  EXPECT_TRUE(row_has(230, hint));
  EXPECT_FALSE(row_has(10, yellow)) << "the title keeps to its row";
  // "Comment on game" is 15 cells; "* " before it makes 17.
  auto title_end = [&] {
    int last = -1;
    for (int row = 0; row < FONT_HEIGHT; ++row)
      for (int x = 0; x < SCREEN_WIDTH; ++x)
        if (pixel(x, row) == uint16_t(ui_map_rgb(yellow))) last = std::max(last, x);
    return last / 6;
  };
  EXPECT_EQ(title_end(), 14);
  Timeline::install();  // a space typed: modified until saved
  int modified_end = 0;
  test::tapKeys({SDLK_F1, A});
  Timeline::after(300, [&] {
    modified_end = title_end();
    test::tapKeys({SELECT});
  });
  test::runScreen(editor_open(COMMENT, "Comment on game"));
  EXPECT_EQ(modified_end, 16);
}

TEST_F(EditorRun, TheKeyboardIsDrawnAtItsDefaultPlace) {
  writeHelpImage();
  vkbd_move(0, -90);  // where the file requester leaves it
  Timeline::install();
  uint16_t atCorner = 0, besideCorner = 0;
  test::tapKeys({SDLK_F1, START});
  Timeline::after(300, [&] {
    atCorner = pixel(SCREEN_WIDTH - VKBD_SIZE, SCREEN_HEIGHT - VKBD_SIZE);
    besideCorner = pixel(SCREEN_WIDTH - VKBD_SIZE - 1, SCREEN_HEIGHT - VKBD_SIZE);
    test::tapKeys({START, SELECT});
  });
  test::runScreen(editor_open(COMMENT));
  EXPECT_EQ(atCorner, uint16_t(ui_map_rgb(0, 0, 0)));  // the test skin's black panel
  EXPECT_EQ(besideCorner, uint16_t(ui_map_rgb(128, 128, 128)));
}

}  // namespace

namespace {

// Whether the editor's hint row (at y 230, bright gray over the gray help
// image) shows exactly the text.
bool hintRowShows(const std::string& text) {
  const test::Pixels shown = test::copyScreen();
  ui_fill_rect(0, 230, SCREEN_WIDTH, 10, ui_map_rgb(128, 128, 128), 0);
  ui_draw_text(1, 230, text.c_str(), ui_map_rgb(170, 170, 170));
  const test::Pixels expected = test::copyScreen();
  test::restoreScreen(shown);
  for (int y = 230; y < 240; ++y)
    for (int x = 0; x < SCREEN_WIDTH; ++x)
      if (shown[size_t(y) * SCREEN_WIDTH + x] != expected[size_t(y) * SCREEN_WIDTH + x]) return false;
  return true;
}

}  // namespace

// While the desktop's keyboard types, the hints name its Enter and the keys
// that still act.
TEST_F(EditorRun, TheHintsNameTheDesktopsKeysWhileItTypes) {
  writeHelpImage();
  desktop_keys_reset();
  test::tapKeys({SDLK_F1, SDLK_ESCAPE});
  test::runScreen(editor_open(COMMENT));
  EXPECT_TRUE(hintRowShows("Enter new line  Ctrl+Enter keyboard  Esc save+leave"));
}
