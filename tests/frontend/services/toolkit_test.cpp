// The drawing toolkit on the real screen under SDL's dummy driver: text, glyph
// switches, rectangles, background images and their load rules, the game
// title, messages, the splash and the exit, read back from the pixels.
#include "Toolkit.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BuildInfo.h"
#include "Font.h"
#include "FrontEndHome.h"
#include "PngFixture.h"
#include "Session.h"
#include "Slots.h"
#include "TestSupport.h"
#include "Ticks.h"

namespace {

using test::Rgb;
using test::WorkingDirectory;
using test::writePng;

// A background whose every pixel differs from its neighbours, in values that
// survive RGB565 unchanged.
Rgb gradient(int x, int y) {
  return {static_cast<uint8_t>((x * 8) & 0xF8), static_cast<uint8_t>((y * 4) & 0xFC),
          static_cast<uint8_t>(((x + y) * 8) & 0xF8)};
}

void writeBackground(const std::string& path, int w = SCREEN_WIDTH, int h = SCREEN_HEIGHT) {
  writePng(path, w, h, gradient);
}

// Opens the real screen once per process, from a home holding a minimal
// keyboard skin (the screen start-up loads it).
void ensureScreen() {
  if (ui_screen()) return;
  static test::TempDir home;
  const std::string skin = home.path() + "/graphics/default";
  std::filesystem::create_directories(skin);
  for (const char* name : {"keys", "keys_t", "keys_s", "keys_c", "keys_c_t", "keys_s_c", "nums", "nums_t",
                           "nums_s", "nums_c", "nums_c_t", "nums_s_c"})
    writePng(skin + "/" + name + ".png", 2, 2, [](int, int) { return Rgb{0, 0, 0}; });
  WorkingDirectory inHome(home.path());
  ASSERT_EQ(test::openScreen(), 1) << SDL_GetError();
}

uint16_t pixelOf(SDL_Surface* surface, int x, int y) {
  return reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                           y * surface->pitch)[x];
}
uint16_t pixel(int x, int y) { return pixelOf(ui_screen(), x, y); }

uint16_t mapped(Rgb c) { return static_cast<uint16_t>(ui_map_rgb(c.r, c.g, c.b)); }
uint16_t imageAt(int x, int y) { return mapped(gradient(x, y)); }

constexpr uint16_t MARK = 0x1234;  // "untouched": no colour the tests draw

using Ground = std::function<uint16_t(int, int)>;
Ground flat(uint16_t value) {
  return [value](int, int) { return value; };
}

// The 6x10 cell at (x, y) shows glyph code: foreground on set bits, the
// ground elsewhere.
testing::AssertionResult glyphAt(int x, int y, uint8_t code, uint16_t foreground, const Ground& ground) {
  for (int row = 0; row < FONT_HEIGHT; ++row)
    for (int column = 0; column < FONT_WIDTH; ++column) {
      const bool set = font_row(code, row) & (0x20 >> column);
      const uint16_t want = set ? foreground : ground(x + column, y + row);
      const uint16_t got = pixel(x + column, y + row);
      if (got != want)
        return testing::AssertionFailure()
               << "glyph " << int(code) << " at (" << x << ", " << y << "): pixel (" << x + column << ", "
               << y + row << ") is " << got << ", want " << want;
    }
  return testing::AssertionSuccess();
}

int inkOf(uint8_t code) {
  int ink = 0;
  for (int row = 0; row < FONT_HEIGHT; ++row) ink += __builtin_popcount(font_row(code, row));
  return ink;
}

testing::AssertionResult areaIs(int x, int y, int w, int h, const Ground& want) {
  for (int py = y; py < y + h; ++py)
    for (int px = x; px < x + w; ++px)
      if (pixel(px, py) != want(px, py))
        return testing::AssertionFailure()
               << "pixel (" << px << ", " << py << ") is " << pixel(px, py) << ", want " << want(px, py);
  return testing::AssertionSuccess();
}

// Rows from 223 down hold the desktop's key hints under a menu background.
constexpr int MENU_FOOTER_TOP = 223;

int countPixelsNot(uint16_t value, int rows = SCREEN_HEIGHT) {
  int count = 0;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < SCREEN_WIDTH; ++x) count += pixel(x, y) != value;
  return count;
}

std::vector<uint16_t> snapshot() {
  std::vector<uint16_t> pixels;
  for (int y = 0; y < SCREEN_HEIGHT; ++y)
    for (int x = 0; x < SCREEN_WIDTH; ++x) pixels.push_back(pixel(x, y));
  return pixels;
}

// Every test starts on a marked screen with no image loaded, inside its own
// working directory.
class Toolkit : public testing::Test {
 protected:
  void SetUp() override {
    ensureScreen();
    ASSERT_NE(ui_screen(), nullptr);
    ui_forget_images();
    cwd_ = std::make_unique<WorkingDirectory>(dir_.path());
    ui_fill_screen(MARK);
    white_ = mapped({255, 255, 255});
  }
  void TearDown() override {
    ui_forget_images();
    cwd_.reset();
  }

  test::TempDir dir_;
  std::unique_ptr<WorkingDirectory> cwd_;
  uint16_t white_ = 0;
};

TEST_F(Toolkit, ScreenAndItsSurfacesAreOpenedInOneFormat) {
  SDL_Surface* screen = ui_screen();
  EXPECT_EQ(screen->w, 320);
  EXPECT_EQ(screen->h, 240);
  EXPECT_EQ(screen->format->BitsPerPixel, 16);
  SDL_Surface* capture = screen_capture();
  ASSERT_NE(capture, nullptr);
  EXPECT_EQ(capture->w, 320);
  EXPECT_EQ(capture->h, 240);
  EXPECT_EQ(capture->format->Rmask, screen->format->Rmask);
  EXPECT_EQ(capture->format->Gmask, screen->format->Gmask);
  EXPECT_EQ(capture->format->Bmask, screen->format->Bmask);
  EXPECT_EQ(capture->format->Amask, 0u);
  std::vector<SDL_Surface*> thumbnails = {slots_preview_image()};
  for (int slot = 0; slot < SLOT_COUNT; ++slot) thumbnails.push_back(session().slots[slot].thumbnail);
  for (SDL_Surface* thumbnail : thumbnails) {
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->w, 128);
    EXPECT_EQ(thumbnail->h, 89);
    EXPECT_EQ(thumbnail->format->BitsPerPixel, 16);
  }
}

// Latin-1 from UTF-8: the pen advances once per decoded glyph and the string
// ends where it should, so the cell after the last glyph stays untouched.
TEST_F(Toolkit, TextDecodesTwoByteLatin1) {
  struct Case {
    const char* text;
    std::vector<uint8_t> glyphs;
  };
  const Case cases[] = {
      {"", {}},
      {"Ag", {'A', 'g'}},
      {"\xC3\xA9", {233}},
      {"\xC2\xB0", {176}},
      {"a\xC3\xA9z", {'a', 233, 'z'}},
      {"a\xC2", {'a', 194}},  // a lone lead byte is its own glyph and the end
      {"\xC3", {195}},
      {"\x01\x02", {1, 2}},  // low codes draw their symbols
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    ui_fill_screen(MARK);
    ui_draw_text(30, 40, c.text, white_);
    int x = 30;
    for (uint8_t code : c.glyphs) {
      EXPECT_TRUE(glyphAt(x, 40, code, white_, flat(0)));
      x += FONT_WIDTH;
    }
    EXPECT_EQ(countPixelsNot(MARK), 60 * static_cast<int>(c.glyphs.size()));
  }
}

TEST_F(Toolkit, TextWrapsToItsStartColumnBeforeTheRightEdge) {
  ui_draw_text(300, 50, "ABCD", white_);
  EXPECT_TRUE(glyphAt(300, 50, 'A', white_, flat(0)));
  EXPECT_TRUE(glyphAt(306, 50, 'B', white_, flat(0)));
  EXPECT_TRUE(glyphAt(312, 50, 'C', white_, flat(0)));
  EXPECT_TRUE(areaIs(318, 50, 2, 10, flat(MARK)));
  EXPECT_TRUE(glyphAt(300, 60, 'D', white_, flat(0)));
  EXPECT_EQ(countPixelsNot(MARK), 4 * 60);
}

// The pen stops once a wrap takes it to row 234.
TEST_F(Toolkit, TextStopsNearTheBottom) {
  ui_draw_text(300, 224, "ABCDEF", white_);
  EXPECT_TRUE(glyphAt(312, 224, 'C', white_, flat(0)));
  EXPECT_EQ(countPixelsNot(MARK), 3 * 60);

  ui_fill_screen(MARK);
  // The limit comes from the glyph width: row 231 still gets a glyph, cut at the bottom.
  ui_draw_text(300, 221, "ABCD", white_);
  EXPECT_EQ(countPixelsNot(MARK), 3 * 60 + 9 * 6);
}

TEST_F(Toolkit, OpaqueTextUsesItsBackgroundColour) {
  writeBackground("help.png");
  ui_draw_help_background();
  const uint16_t red = mapped({248, 0, 0});
  ui_draw_text_opaque(20, 30, "Ag", white_, red);
  EXPECT_TRUE(glyphAt(20, 30, 'A', white_, flat(red)));
  EXPECT_TRUE(glyphAt(26, 30, 'g', white_, flat(red)));
}

TEST_F(Toolkit, TextOverABackgroundTakesTheImagesPixels) {
  writeBackground("help.png");
  ui_draw_help_background();
  ASSERT_TRUE(areaIs(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, imageAt));
  ui_fill_screen(MARK);
  ui_draw_text(21, 33, "Ag", white_);
  EXPECT_TRUE(glyphAt(21, 33, 'A', white_, imageAt));
  EXPECT_TRUE(glyphAt(27, 33, 'g', white_, imageAt));
}

TEST_F(Toolkit, PaddedRedrawLeavesNoRemains) {
  writeBackground("help.png");
  ui_draw_help_background();
  char value[16] = "123456789";
  ui_pad_text(value, 10);
  ui_draw_text(50, 100, value, white_);
  std::strcpy(value, "12");
  ui_pad_text(value, 10);
  ui_draw_text(50, 100, value, white_);
  EXPECT_TRUE(glyphAt(50, 100, '1', white_, imageAt));
  EXPECT_TRUE(glyphAt(56, 100, '2', white_, imageAt));
  EXPECT_TRUE(areaIs(62, 100, 8 * FONT_WIDTH, FONT_HEIGHT, imageAt));
}

TEST_F(Toolkit, PadTextPadsOrCuts) {
  struct Case {
    const char* text;
    int width;
    const char* padded;
  };
  const Case cases[] = {{"ab", 5, "ab   "}, {"", 3, "   "}, {"abcd", 4, "abcd"}, {"abcdefg", 4, "abcd"}};
  for (const Case& c : cases) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    std::strcpy(buffer, c.text);
    ui_pad_text(buffer, c.width);
    EXPECT_STREQ(buffer, c.padded) << c.text << " to " << c.width;
  }
}

TEST_F(Toolkit, GlyphSwitchesChooseThePixelsWritten) {
  const uint16_t fg = mapped({0, 252, 0});
  const uint16_t bg = mapped({0, 0, 248});
  struct Case {
    bool foreground, background;
  };
  for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(testing::Message() << "foreground " << c.foreground << ", background " << c.background);
    ui_fill_screen(MARK);
    ui_draw_glyph(100, 100, fg, bg, 'g', c.foreground, c.background);
    EXPECT_TRUE(glyphAt(100, 100, 'g', c.foreground ? fg : MARK, flat(c.background ? bg : MARK)));
    EXPECT_EQ(countPixelsNot(MARK), (c.foreground ? inkOf('g') : 0) + (c.background ? 60 - inkOf('g') : 0));
  }
  // No decoding and no pen: a lead byte is just its glyph.
  ui_fill_screen(MARK);
  ui_draw_glyph(0, 0, fg, bg, 0xC3, true, true);
  EXPECT_TRUE(glyphAt(0, 0, 0xC3, fg, flat(bg)));
}

TEST_F(Toolkit, FillRectCoversAnInclusiveExtent) {
  const uint16_t colour = mapped({248, 0, 248});
  ui_fill_rect(5, 7, 0, 0, colour, 0);
  EXPECT_EQ(countPixelsNot(MARK), 1);
  EXPECT_EQ(pixel(5, 7), colour);

  ui_fill_screen(MARK);
  ui_fill_rect(10, 20, 30, 15, colour, 0);
  EXPECT_EQ(countPixelsNot(MARK), 31 * 16);
  EXPECT_TRUE(areaIs(10, 20, 31, 16, flat(colour)));
}

TEST_F(Toolkit, XorRectTwiceRestoresThePixels) {
  writeBackground("help.png");
  ui_draw_help_background();
  const std::vector<uint16_t> before = snapshot();
  const uint16_t colour = 0xA5C3;
  ui_fill_rect(10, 10, 20, 15, colour, 1);
  EXPECT_TRUE(areaIs(10, 10, 21, 16, [&](int x, int y) { return uint16_t(imageAt(x, y) ^ colour); }));
  EXPECT_EQ(pixel(31, 10), imageAt(31, 10));
  EXPECT_EQ(pixel(10, 26), imageAt(10, 26));
  ui_fill_rect(10, 10, 20, 15, colour, 1);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Toolkit, RestoreRectBringsBackTheBackground) {
  writeBackground("help.png");
  ui_draw_help_background();
  ui_fill_screen(MARK);
  ui_restore_rect(40, 50, 20, 10);
  EXPECT_TRUE(areaIs(40, 50, 21, 11, imageAt));
  EXPECT_EQ(countPixelsNot(MARK), 21 * 11);

  // Without a background image the rectangle turns black.
  ui_forget_images();
  ui_fill_screen(MARK);
  ui_restore_rect(40, 50, 20, 10);
  EXPECT_TRUE(areaIs(40, 50, 21, 11, flat(0)));
  EXPECT_EQ(countPixelsNot(MARK), 21 * 11);
}

// A screen whose rows are longer than 320 pixels, with guard words before,
// after and at the end of every row: text, rectangles and restores cut at
// the edges and address rows through the pitch.
TEST_F(Toolkit, DrawingStaysInsideTheScreenAndFollowsThePitch) {
  constexpr int ROW = SCREEN_WIDTH + 16;
  constexpr int GUARD = 4096;
  constexpr uint16_t CANARY = 0xBEEF;
  std::vector<uint16_t> memory(GUARD + ROW * SCREEN_HEIGHT + GUARD, CANARY);
  SDL_Surface* guarded = SDL_CreateRGBSurfaceFrom(&memory[GUARD], SCREEN_WIDTH, SCREEN_HEIGHT, 16, ROW * 2,
                                                  0xF800, 0x07E0, 0x001F, 0);
  ASSERT_NE(guarded, nullptr);
  // A background smaller than the screen: restores past it read black, not memory beyond it.
  writeBackground("help.png", 100, 50);
  SDL_Surface* screen = ui_set_screen(guarded);
  ui_fill_screen(MARK);
  ui_draw_help_background();
  ui_restore_rect(-10, -10, 400, 400);
  const uint16_t ink = 0xFFFF;
  ui_draw_text(316, 3, "WW", ink);
  ui_draw_text(-3, 100, "W", ink);
  ui_draw_text(0, -4, "W", ink);
  ui_draw_text(20, 235, "W", ink);
  ui_draw_text_opaque(317, 237, "W", ink, 0x0F0F);
  ui_draw_glyph(-5, -5, ink, 0x0F0F, 'W', true, true);
  ui_draw_glyph(318, 238, ink, 0x0F0F, 'W', true, true);
  ui_fill_rect(-20, 200, 50, 100, 0x5555, 0);
  ui_fill_rect(300, -20, 100, 30, 0x5555, 1);
  ui_fill_rect(400, 400, 5, 5, 0x5555, 0);
  ui_draw_menu_background();                         // no menu image: the whole screen black
  ui_fill_rect(0, MENU_FOOTER_TOP, 319, 239, 0, 0);  // but for the desktop's key hints
  ui_fill_rect(0, 0, 319, 239, 0x0001, 1);
  ui_set_screen(screen);

  for (int i = 0; i < GUARD; ++i) {
    ASSERT_EQ(memory[i], CANARY) << "before the screen at " << i;
    ASSERT_EQ(memory[GUARD + ROW * SCREEN_HEIGHT + i], CANARY) << "after the screen at " << i;
  }
  for (int y = 0; y < SCREEN_HEIGHT; ++y)
    for (int x = 0; x < ROW; ++x) {
      const uint16_t want = x < SCREEN_WIDTH ? 0x0001 : CANARY;
      ASSERT_EQ(memory[GUARD + y * ROW + x], want) << x << ", " << y;
    }
  SDL_FreeSurface(guarded);
}

// The same guarded screen, read back: every clipped glyph and restore wrote
// exactly its visible part.
TEST_F(Toolkit, ClippedDrawingKeepsItsVisiblePart) {
  constexpr int ROW = SCREEN_WIDTH + 8;
  std::vector<uint16_t> memory(ROW * SCREEN_HEIGHT, MARK);
  SDL_Surface* guarded = SDL_CreateRGBSurfaceFrom(memory.data(), SCREEN_WIDTH, SCREEN_HEIGHT, 16, ROW * 2,
                                                  0xF800, 0x07E0, 0x001F, 0);
  ASSERT_NE(guarded, nullptr);
  writeBackground("help.png", 100, 50);
  SDL_Surface* screen = ui_set_screen(guarded);
  ui_draw_help_background();
  ui_fill_screen(MARK);
  ui_restore_rect(90, 40, 20, 20);
  ui_draw_text_opaque(317, 100, "W", 0xFFFF, 0);
  ui_set_screen(screen);
  auto at = [&](int x, int y) { return memory[y * ROW + x]; };
  for (int y = 40; y <= 60; ++y)
    for (int x = 90; x <= 110; ++x) {
      const uint16_t want = (x < 100 && y < 50) ? imageAt(x, y) : 0;
      ASSERT_EQ(at(x, y), want) << x << ", " << y;
    }
  for (int row = 0; row < FONT_HEIGHT; ++row)
    for (int column = 0; column < 3; ++column) {
      const bool set = font_row('W', row) & (0x20 >> column);
      EXPECT_EQ(at(317 + column, 100 + row), set ? 0xFFFF : 0) << column << ", " << row;
    }
  SDL_FreeSurface(guarded);
}

// The title ends at column 299 and never reaches the menus' first value
// column (the settings menu's values end at column 163): a long name is cut
// with an ellipsis.
TEST_F(Toolkit, GameTitleEndsAtColumn299AndALongNameEndsInAnEllipsis) {
  ui_draw_game_title("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");  // 30 characters: only 12 fit with the ellipsis
  const std::string shown = "Game: ABCDEFGHIJKL...";
  const int x0 = 300 - 6 * static_cast<int>(shown.size());
  ASSERT_EQ(x0, 174);
  for (size_t i = 0; i < shown.size(); ++i)
    EXPECT_TRUE(glyphAt(x0 + 6 * static_cast<int>(i), 5, static_cast<uint8_t>(shown[i]), white_, flat(0)));
  EXPECT_EQ(countPixelsNot(MARK), 60 * static_cast<int>(shown.size()));

  ui_fill_screen(MARK);
  ui_draw_game_title("default");
  EXPECT_TRUE(glyphAt(294, 5, 't', white_, flat(0)));
  EXPECT_TRUE(glyphAt(300 - 6 * 13, 5, 'G', white_, flat(0)));
}

TEST(ToolkitText, FitTextCutsWithAnEllipsisOnlyWhenTooLong) {
  struct Case {
    const char* text;
    int columns;
    const char* fitted;
  } cases[] = {
      {"Pole Position", 13, "Pole Position"},  // exactly fits
      {"Pole Position", 12, "Pole Posi..."},
      {"Pole Position", 8, "Pole..."},  // no space before the ellipsis
      {"Pole Position", 3, "..."},
      {"Pole Position", 2, ".."},
      {"Pole Position", 0, ""},
      {"", 5, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui_fit_text(c.text, c.columns), c.fitted) << c.text << " " << c.columns;
}

TEST_F(Toolkit, WrappedTextBreaksAtSpacesAndCutsItsLastLine) {
  const int lines = ui_draw_text_wrapped(0, 100, "one two three four five", white_, 9, 2);
  EXPECT_EQ(lines, 2);
  const char* first = "one two";
  const char* second = "three...";
  for (int i = 0; first[i]; ++i) EXPECT_TRUE(glyphAt(6 * i, 100, uint8_t(first[i]), white_, flat(0))) << i;
  for (int i = 0; second[i]; ++i) EXPECT_TRUE(glyphAt(6 * i, 110, uint8_t(second[i]), white_, flat(0))) << i;
  EXPECT_TRUE(areaIs(0, 120, 60, 10, flat(MARK))) << "no third line";
}

TEST_F(Toolkit, MissingMenuImageGivesBlackAndIsNotLookedForAgain) {
  ui_draw_menu_background();
  EXPECT_EQ(countPixelsNot(0, MENU_FOOTER_TOP), 0);
  EXPECT_EQ(ui_default_thumbnail(), nullptr);

  writeBackground("menu.png");
  writePng("thumb.png", 128, 89, gradient);
  ui_fill_screen(MARK);
  ui_draw_menu_background();
  EXPECT_EQ(countPixelsNot(0, MENU_FOOTER_TOP), 0);
  EXPECT_EQ(ui_default_thumbnail(), nullptr);
  ui_draw_text(10, 10, "A", white_);  // no image to show through: black
  EXPECT_TRUE(glyphAt(10, 10, 'A', white_, flat(0)));
}

TEST_F(Toolkit, MenuImageIsLoadedWithTheDefaultThumbnail) {
  writeBackground("menu.png");
  writePng("thumb.png", 128, 89, gradient);
  ui_draw_menu_background();
  EXPECT_TRUE(areaIs(0, 0, SCREEN_WIDTH, MENU_FOOTER_TOP, imageAt));
  ASSERT_NE(ui_default_thumbnail(), nullptr);
  EXPECT_EQ(ui_default_thumbnail()->w, 128);
  ui_draw_text(10, 10, "A", white_);
  EXPECT_TRUE(glyphAt(10, 10, 'A', white_, imageAt));
}

TEST_F(Toolkit, MissingHelpImageIsLookedForOnEveryUse) {
  ui_draw_help_background();
  EXPECT_EQ(countPixelsNot(MARK), 0);  // the previous content stays
  ui_draw_text(10, 10, "A", white_);
  EXPECT_TRUE(glyphAt(10, 10, 'A', white_, flat(0)));

  writeBackground("help.png");
  ui_fill_screen(MARK);
  ui_draw_help_background();
  EXPECT_TRUE(areaIs(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, imageAt));
}

// The help image is current after the help background even when the menu was drawn first.
TEST_F(Toolkit, TheLastBackgroundDrawnIsTheCurrentOne) {
  writePng("menu.png", SCREEN_WIDTH, SCREEN_HEIGHT, [](int, int) { return Rgb{0, 0, 248}; });
  writeBackground("help.png");
  ui_draw_menu_background();
  ui_draw_help_background();
  ui_fill_screen(MARK);
  ui_restore_rect(0, 0, 9, 9);
  EXPECT_TRUE(areaIs(0, 0, 10, 10, imageAt));
  ui_draw_menu_background();
  ui_restore_rect(0, 0, 9, 9);
  EXPECT_TRUE(areaIs(0, 0, 10, 10, flat(mapped({0, 0, 248}))));
}

TEST_F(Toolkit, ClearDisplayBlacksTheScreen) {
  ui_clear_display();
  EXPECT_EQ(countPixelsNot(0), 0);
}

TEST_F(Toolkit, SplashShowsTheImageUnderTheVersion) {
  const uint16_t blue = mapped({0, 0, 248});
  writePng("splash.png", SCREEN_WIDTH, SCREEN_HEIGHT, [](int, int) { return Rgb{0, 0, 248}; });
  ui_show_splash();
  const char* version = KORVAXEON_VERSION;  // the build's one version number
  int ink = 0;
  for (int i = 0; version[i]; ++i) {
    EXPECT_TRUE(glyphAt(140 + 6 * i, 224, static_cast<uint8_t>(version[i]), 0, flat(blue)));
    ink += inkOf(static_cast<uint8_t>(version[i]));
  }
  EXPECT_EQ(countPixelsNot(blue), ink);  // only the version's ink differs from the image
}

TEST_F(Toolkit, SplashWithoutImageDrawsOnlyTheVersion) {
  ui_show_splash();
  const int length = static_cast<int>(std::strlen(KORVAXEON_VERSION));
  for (int i = 0; i < length; ++i)
    EXPECT_TRUE(glyphAt(140 + 6 * i, 224, static_cast<uint8_t>(KORVAXEON_VERSION[i]), 0, flat(MARK)));
  EXPECT_TRUE(areaIs(140 + 6 * length, 224, 6, 10, flat(MARK)));
}

}  // namespace
