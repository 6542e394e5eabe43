// The virtual keyboard: its character table, the d-pad and button
// rules read through vkbd_input, the skin list and choice, the panel and
// highlight drawn from real PNG skins onto a 320x240 surface, and the exits
// when no usable skin is there.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PngFixture.h"
#include "TestSupport.h"
#include "Toolkit.h"
#include "Vkbd.h"

namespace {

using test::Rgb;
using test::WorkingDirectory;
using test::writePng;

constexpr uint32_t UP = BUTTON_UP, DOWN = BUTTON_DOWN, LEFT = BUTTON_LEFT, RIGHT = BUTTON_RIGHT;
constexpr uint32_t X = BUTTON_X, Y = BUTTON_Y, B = BUTTON_B, A = BUTTON_A;

int press(uint32_t mask) {
  ButtonState state;
  state.mask = mask;
  return vkbd_input(state);
}

// Presses, then lets go of everything; the result of the press.
int tap(uint32_t mask) {
  const int result = press(mask);
  press(0);
  return result;
}

// Every image of a skin is one flat colour that tells the skin, the set and
// the image apart; each highlight cell has its own colour. All values survive
// RGB565 unchanged.
enum Role { NORMAL = 0, SEE_THROUGH = 1 };
Rgb panelColour(int skin, int set, int role) {
  return {static_cast<uint8_t>(skin * 64), static_cast<uint8_t>(set * 64 + role * 16), 248};
}
Rgb cellColour(int skin, int set, int column, int row) {
  return {static_cast<uint8_t>(skin * 64), static_cast<uint8_t>(set * 64 + 32),
          static_cast<uint8_t>((row * 3 + column) * 24)};
}

const char* const SET_FILES[4][3] = {
    {"keys", "keys_t", "keys_s"},
    {"keys_c", "keys_c_t", "keys_s_c"},
    {"nums", "nums_t", "nums_s"},
    {"nums_c", "nums_c_t", "nums_s_c"},
};

// graphics/<name>/ with the twelve images, less the one named by omit.
void makeSkin(const std::string& home, const std::string& name, int skin, const std::string& omit = "") {
  const std::string folder = home + "/graphics/" + name;
  std::filesystem::create_directories(folder);
  for (int set = 0; set < 4; ++set)
    for (int role = 0; role < 3; ++role) {
      const std::string file = SET_FILES[set][role];
      if (file == omit) continue;
      const std::string path = folder + "/" + file + ".png";
      if (role < 2)
        writePng(path, 150, 150, [&](int, int) { return panelColour(skin, set, role); });
      else
        writePng(path, 192, 192, [&](int x, int y) { return cellColour(skin, set, x / 64, y / 64); });
    }
}

constexpr uint16_t MARK = 0x1234;

class VirtualKeyboard : public testing::Test {
 protected:
  void SetUp() override {
    vkbd_reset();
    cwd_ = std::make_unique<WorkingDirectory>(dir_.path());
    target_ = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
    ASSERT_NE(target_, nullptr);
    // The keyboard draws on the toolkit's screen: this surface.
    previous_screen_ = ui_set_screen(target_);
    fill(MARK);
  }
  void TearDown() override {
    ui_set_screen(previous_screen_);
    vkbd_reset();
    cwd_.reset();
    SDL_FreeSurface(target_);
  }

  void load() { vkbd_load(); }
  void fill(uint16_t value) {
    for (int y = 0; y < target_->h; ++y)
      for (int x = 0; x < target_->w; ++x) at(x, y) = value;
  }
  uint16_t& at(int x, int y) {
    return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(target_->pixels) + y * target_->pitch)[x];
  }
  uint16_t mapped(Rgb c) { return static_cast<uint16_t>(SDL_MapRGB(target_->format, c.r, c.g, c.b)); }

  // The panel at (px, py): the given panel colour, with the cell (column,
  // row)'s highlight 43 pixels a step in, and nothing drawn around it.
  testing::AssertionResult panelAt(int px, int py, Rgb panel, bool highlight, int skin, int set, int column,
                                   int row) {
    const int hx = px + 43 * column, hy = py + 43 * row;
    for (int y = py - 1; y <= py + 150; ++y)
      for (int x = px - 1; x <= px + 150; ++x) {
        if (x < 0 || y < 0 || x >= 320 || y >= 240) continue;
        uint16_t want = MARK;
        if (x >= px && x < px + 150 && y >= py && y < py + 150) want = mapped(panel);
        if (highlight && x >= hx && x < hx + 64 && y >= hy && y < hy + 64)
          want = mapped(cellColour(skin, set, column, row));
        if (at(x, y) != want)
          return testing::AssertionFailure()
                 << "pixel (" << x << ", " << y << ") is " << at(x, y) << ", want " << want;
      }
    return testing::AssertionSuccess();
  }

  test::TempDir dir_;
  std::unique_ptr<WorkingDirectory> cwd_;
  SDL_Surface* target_ = nullptr;
  SDL_Surface* previous_screen_ = nullptr;
};

TEST(VkbdCharacterTable, HoldsEachSetsCharacters) {
  struct Cell {
    int set, row, column;
    int entries[4];  // X, Y, B, A
  };
  const Cell cells[] = {
      {0, 0, 0, {',', 'a', 'b', 'c'}}, {0, 1, 1, {9, 'm', ' ', 'n'}},    {0, 1, 2, {'|', 'o', 'p', 'q'}},
      {0, 2, 2, {')', 'x', 'y', 'z'}}, {1, 0, 1, {'\\', 'D', 'E', 'F'}}, {1, 1, 2, {'"', 'O', 'P', 'Q'}},
      {1, 2, 0, {'=', 'R', 'S', 'T'}}, {2, 0, 0, {23, 0, 23, '1'}},      {2, 0, 1, {0, 0, 25, '2'}},
      {2, 0, 2, {24, 0, 24, '3'}},     {2, 1, 0, {14, 0, 0, '4'}},       {2, 1, 1, {9, 17, ' ', '5'}},
      {2, 1, 2, {10, 0, 18, '6'}},     {2, 2, 0, {27, 0, 0, '7'}},       {2, 2, 1, {26, 0, 0, '8'}},
      {2, 2, 2, {0, 0, '0', '9'}},     {3, 0, 0, {',', '(', '.', ')'}},  {3, 0, 1, {'"', '<', '\'', '>'}},
      {3, 1, 1, {9, 0, ' ', 0}},       {3, 1, 2, {'+', '\\', '=', '/'}}, {3, 2, 1, {'~', '$', '`', '%'}},
      {3, 2, 2, {'*', '^', '|', '&'}},
  };
  for (const Cell& cell : cells)
    for (int index = 0; index < 4; ++index)
      EXPECT_EQ(vkbd_table_entry(cell.set, cell.row, cell.column, index), cell.entries[index])
          << "set " << cell.set << " row " << cell.row << " column " << cell.column << " index " << index;
  for (int set = 0; set < 4; ++set) EXPECT_EQ(vkbd_table_entry(set, 1, 1, 0), 9) << "centre of set " << set;
  EXPECT_EQ(vkbd_table_entry(0, 0, 0, 4), 0);  // the terminator
  EXPECT_EQ(vkbd_table_entry(4, 0, 0, 0), 0);
  EXPECT_EQ(vkbd_table_entry(0, 3, 0, 0), 0);
  EXPECT_EQ(vkbd_table_entry(0, 0, -1, 0), 0);
}

// X types each cell's first character, and in set 0 those are all different.
TEST_F(VirtualKeyboard, DirectionsSelectTheCell) {
  struct Case {
    uint32_t dpad;
    int typed;
  };
  const Case cases[] = {
      {UP | LEFT, ','},
      {UP, '.'},
      {UP | RIGHT, '!'},
      {LEFT, '-'},
      {0, 9},
      {RIGHT, '|'},
      {DOWN | LEFT, '('},
      {DOWN, ':'},
      {DOWN | RIGHT, ')'},
      {LEFT | RIGHT, 9},
      {UP | DOWN, 9},
      {UP | DOWN | LEFT, '-'},
      {UP | LEFT | RIGHT, '.'},
  };
  for (const Case& c : cases) EXPECT_EQ(tap(c.dpad | X), c.typed) << "d-pad " << c.dpad;
}

TEST_F(VirtualKeyboard, FaceButtonsTypeTheirEntries) {
  struct Case {
    uint32_t mask;
    int typed;
  };
  const Case cases[] = {
      {UP | LEFT | X, ','},
      {UP | LEFT | Y, 'a'},
      {UP | LEFT | B, 'b'},
      {UP | LEFT | A, 'c'},
      {X, 9},
      {Y, 'm'},
      {B, ' '},
      {A, 'n'},
      {X | A, 9},
      {Y | B | A, 'm'},
      {B | A, ' '},
      {DOWN | RIGHT | X | Y | B | A, ')'},
  };
  for (const Case& c : cases) EXPECT_EQ(tap(c.mask), c.typed) << "buttons " << c.mask;
}

// Each reading in order, as a held button and a second press arrive.
TEST_F(VirtualKeyboard, ButtonsActOnlyOnANewPress) {
  struct Step {
    uint32_t mask;
    int result;
  };
  const Step steps[] = {
      {UP | LEFT | X, ','},
      {UP | LEFT | X | A, 0},
      {UP | LEFT | A, 0},
      {UP | LEFT, 0},
      {UP | LEFT | A, 'c'},
      {UP | LEFT | A, 0},
      {DOWN | RIGHT | A, 0},
      {0, 0},
      {BUTTON_SELECT, VKBD_SELECT},
      {BUTTON_SELECT, 0},
      {0, 0},
      {BUTTON_START, VKBD_START},
      {BUTTON_START | X, 0},
      {X, 0},
      {0, 0},
      {DOWN | RIGHT | A, 'z'},
  };
  int i = 0;
  for (const Step& step : steps) EXPECT_EQ(press(step.mask), step.result) << "step " << i++;
}

TEST_F(VirtualKeyboard, TriggersSwitchBetweenTheSets) {
  EXPECT_EQ(tap(BUTTON_LTRIGGER), 0);
  EXPECT_EQ(tap(UP | LEFT | A), '1');
  EXPECT_EQ(tap(Y), 17);
  EXPECT_EQ(tap(BUTTON_RTRIGGER), 0);
  EXPECT_EQ(tap(UP | LEFT | X), ',');
  EXPECT_EQ(tap(UP | LEFT | Y), '(');
  EXPECT_EQ(tap(UP | LEFT | B), '.');
  EXPECT_EQ(tap(UP | LEFT | A), ')');
  EXPECT_EQ(tap(BUTTON_LTRIGGER), 0);
  EXPECT_EQ(tap(UP | LEFT | Y), 'A');
  EXPECT_EQ(tap(BUTTON_RTRIGGER), 0);
  EXPECT_EQ(tap(UP | LEFT | Y), 'a');
  // A held trigger flips once.
  EXPECT_EQ(press(BUTTON_LTRIGGER), 0);
  EXPECT_EQ(press(BUTTON_LTRIGGER), 0);
  press(0);
  EXPECT_EQ(tap(UP | LEFT | A), '1');
}

TEST_F(VirtualKeyboard, ChangesAskForARedrawUntilDrawn) {
  EXPECT_FALSE(vkbd_needs_redraw());
  press(0);
  EXPECT_FALSE(vkbd_needs_redraw());
  press(UP);
  EXPECT_TRUE(vkbd_needs_redraw());
  vkbd_draw(0);
  EXPECT_FALSE(vkbd_needs_redraw());
  press(UP);
  EXPECT_FALSE(vkbd_needs_redraw());
  press(UP | BUTTON_RTRIGGER);
  EXPECT_TRUE(vkbd_needs_redraw());
}

TEST_F(VirtualKeyboard, SkinChoiceAndList) {
  struct Case {
    std::vector<std::string> skins;
    int presetIndex;
    std::vector<std::string> listed;
    std::string chosen;
  };
  const Case cases[] = {
      {{"zeta", "default", "alpha"}, -1, {"alpha/", "default/", "zeta/"}, "default/"},
      {{"zeta", "alpha"}, -1, {"alpha/", "zeta/"}, "alpha/"},
      {{"Zeta", "DEFAULT", "alpha"}, -1, {"alpha/", "DEFAULT/", "Zeta/"}, "DEFAULT/"},
      {{"zeta", "default", "alpha"}, 2, {"alpha/", "default/", "zeta/"}, "zeta/"},
      {{"zeta", "default", "alpha"}, 3, {"alpha/", "default/", "zeta/"}, "default/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen + " preset " + std::to_string(c.presetIndex));
    test::TempDir home;
    WorkingDirectory inHome(home.path());
    for (size_t i = 0; i < c.skins.size(); ++i) makeSkin(home.path(), c.skins[i], static_cast<int>(i) + 1);
    std::filesystem::create_directories(home.path() + "/graphics/.hidden");
    test::writeFile(home.path() + "/graphics/readme.txt", {'x'});
    vkbd_reset();
    vkbd_skin_index = c.presetIndex;
    load();
    EXPECT_EQ(vkbd_skins, c.listed);
    ASSERT_GE(vkbd_skin_index, 0);
    ASSERT_LT(vkbd_skin_index, static_cast<int>(vkbd_skins.size()));
    EXPECT_EQ(vkbd_skins[vkbd_skin_index], c.chosen);
    // The images come from the chosen skin.
    int skin = 0;
    for (size_t i = 0; i < c.skins.size(); ++i)
      if (c.skins[i] + "/" == c.chosen) skin = static_cast<int>(i) + 1;
    fill(MARK);
    vkbd_draw(1);
    EXPECT_TRUE(panelAt(170, 90, panelColour(skin, 0, SEE_THROUGH), false, skin, 0, 1, 1));
  }
}

TEST_F(VirtualKeyboard, ChangeSkinLoadsTheChosenOneFromTheFirstList) {
  makeSkin(dir_.path(), "alpha", 1);
  makeSkin(dir_.path(), "default", 2);
  load();
  ASSERT_EQ(vkbd_skins[vkbd_skin_index], "default/");
  vkbd_load();                       // already loaded: nothing happens
  makeSkin(dir_.path(), "beta", 3);  // appears after the list was read
  vkbd_skin_index = 0;
  vkbd_change_skin();
  EXPECT_EQ(vkbd_skins, (std::vector<std::string>{"alpha/", "default/"}));
  vkbd_draw(0);
  EXPECT_TRUE(panelAt(170, 90, panelColour(1, 0, NORMAL), true, 1, 0, 1, 1));
}

TEST_F(VirtualKeyboard, DrawsThePanelOfTheSetWithTheHighlightedCell) {
  makeSkin(dir_.path(), "default", 1);
  load();
  struct Case {
    uint32_t dpad;
    int transparent;
    int role;
    bool highlight;
    int column, row;
  };
  const Case cases[] = {
      {0, 0, NORMAL, true, 1, 1},
      {0, 1, SEE_THROUGH, false, 1, 1},
      {UP | LEFT, 0, SEE_THROUGH, true, 0, 0},
      {UP | LEFT, 1, SEE_THROUGH, true, 0, 0},
      {RIGHT, 0, SEE_THROUGH, true, 2, 1},
      {DOWN | RIGHT, 1, SEE_THROUGH, true, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "d-pad " << c.dpad << " transparent " << c.transparent);
    press(c.dpad);
    fill(MARK);
    vkbd_draw(c.transparent);
    EXPECT_TRUE(panelAt(170, 90, panelColour(1, 0, c.role), c.highlight, 1, 0, c.column, c.row));
  }
  // The number set's images after LTRIGGER, the shifted numbers after RTRIGGER.
  tap(BUTTON_LTRIGGER);
  fill(MARK);
  vkbd_draw(0);
  EXPECT_TRUE(panelAt(170, 90, panelColour(1, 2, NORMAL), true, 1, 2, 1, 1));
  tap(BUTTON_RTRIGGER);
  press(DOWN);
  fill(MARK);
  vkbd_draw(0);
  EXPECT_TRUE(panelAt(170, 90, panelColour(1, 3, SEE_THROUGH), true, 1, 3, 1, 2));
}

TEST_F(VirtualKeyboard, MovesRelativeToTheDefaultPosition) {
  makeSkin(dir_.path(), "default", 1);
  load();
  vkbd_move(-10, -65);
  vkbd_draw(1);
  EXPECT_TRUE(panelAt(160, 25, panelColour(1, 0, SEE_THROUGH), false, 1, 0, 1, 1));
  fill(MARK);
  vkbd_move(0, -90);
  vkbd_move(0, -90);  // an offset, not a step
  vkbd_draw(1);
  EXPECT_TRUE(panelAt(170, 0, panelColour(1, 0, SEE_THROUGH), false, 1, 0, 1, 1));
  fill(MARK);
  vkbd_move(0, 0);
  vkbd_draw(1);
  EXPECT_TRUE(panelAt(170, 90, panelColour(1, 0, SEE_THROUGH), false, 1, 0, 1, 1));
}

// Without a skin the program cannot go on: the load says so and fails, and
// the application ends the program.
TEST_F(VirtualKeyboard, NoUsableSkinFailsTheLoadWithItsReason) {
  struct Case {
    const char* what;
    const char* missing_image;  // nullptr: no skin folder at all
    bool other_files;           // a stray file and a hidden folder in graphics/
    const char* reason;
  };
  const Case cases[] = {
      {"no skin folder", nullptr, false, "no keyboard skin in ./graphics/ directory !"},
      {"no skin in the folder", nullptr, true, "no keyboard skin in ./graphics/ directory !"},
      {"a skin without its keys", "keys", false, "can't load the keyboard image"},
      {"a skin without one of its sets", "nums_s_c", false, "can't load the keyboard image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir home;
    WorkingDirectory inHome(home.path());
    vkbd_reset();
    if (c.other_files) {
      std::filesystem::create_directories(home.path() + "/graphics/.hidden");
      test::writeFile(home.path() + "/graphics/keys.png", {'x'});
    }
    if (c.missing_image) makeSkin(home.path(), "default", 1, c.missing_image);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(vkbd_load());
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.reason), std::string::npos);
  }
}

}  // namespace
