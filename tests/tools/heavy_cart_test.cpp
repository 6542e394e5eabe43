// The heavy-frame cartridge (carts/tests/heavy.s), the handheld's benchmark
// of the busiest homebrew screens: it only measures what it claims while
// every frame really holds the whole bitmap, all 86 sprites whole, a moving
// scroller and the tune, with its main loop keeping up with every frame. A
// sprite object lost to a line that ran out of DMA time, a bitmap object
// missing or a main loop at half rate would make it a lighter frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Korvaxeon.h"
#include "TestSupport.h"

#ifndef KORVAXEON_CARTS_DIR
#error "carts/CMakeLists.txt defines where the cartridges are built"
#endif

namespace {

constexpr int BANDS = 12;  // sprite i is the (i / 12)-th of band i mod 12
constexpr int SPRITES = 86;
constexpr int SHAPES = 4;
constexpr int BITMAP_ROWS = 13 * 16;
constexpr int SCROLLER_ROWS = 16;
constexpr uint16_t FRAMES = 0x2280;
constexpr uint16_t SPRITE_PAGES = 0xA000;  // row r of a shape at page 15 - r, two bytes a shape
constexpr uint16_t SPRITE_X = 0x1D00;      // each sprite's leftmost position in the next frame
constexpr uint16_t BAND_TOP = 0x60;        // each band's first page in the next frame

// The colours heavy.s gives the sprites' palettes 4-7; the bitmap's
// palettes 0-3 use none of them.
const std::set<uint8_t> SPRITE_COLOURS = {0xF6, 0xFA, 0x0F, 0x46, 0x4A, 0x96, 0x9A, 0xE6, 0xEA};
constexpr uint8_t TEXT_COLOUR = 0x0F;

// Bands 0 and 11 hold eight sprites, the others seven.
std::vector<int> spritesInUse() {
  std::vector<int> sprites;
  for (int band = 0; band < BANDS; ++band)
    for (int k = 0; k < (band == 0 || band == BANDS - 1 ? 8 : 7); ++k) sprites.push_back(band + BANDS * k);
  return sprites;
}

struct HeavyCart : ::testing::Test {
  Console& console = test::console();
  int first_row = -1;  // the bitmap's first FrameBuffer row

  // Pixel (row from the top, pixel from the left) of a shape is lit, as the
  // cartridge's own sprite pages hold it.
  bool shapePixel(int shape, int row, int pixel) const {
    const uint8_t data = console.memory.base()[SPRITE_PAGES + (15 - row) * 256 + 2 * shape + pixel / 4];
    return (data >> (6 - 2 * (pixel % 4)) & 3) != 0;
  }

  void SetUp() override {
    ASSERT_TRUE(console.cartridge.loadFile(std::string(KORVAXEON_CARTS_DIR) + "/heavy.a78"));
    console.reset();
    // Clearing RAM and building the lists takes the start-up past the first
    // vertical blank; DMA comes on in a later one.
    for (int frame = 1; frame <= 4 && first_row < 0; ++frame) {
      console.runFrame(MachineInput{});
      for (int row = 0; row < FRAME_BUFFER_ROWS && first_row < 0; ++row)
        if (console.maria.frameBuffer[row][0] != 0) first_row = row;
    }
    ASSERT_GE(first_row, 0) << "nothing drawn";
  }

  int spritePixels() const {
    int count = 0;
    for (int row = first_row; row < first_row + BITMAP_ROWS; ++row)
      for (int column = 0; column < FRAME_BUFFER_COLUMNS; ++column)
        count += SPRITE_COLOURS.count(console.maria.frameBuffer[row][column]) != 0;
    return count;
  }
  int backgroundPixels() const {
    int count = 0;
    for (int row = first_row; row < first_row + BITMAP_ROWS; ++row)
      for (int column = 0; column < FRAME_BUFFER_COLUMNS; ++column)
        count += console.maria.frameBuffer[row][column] == 0;
    return count;
  }
  // The scroller's rows: after the bitmap and the four blank lines.
  std::vector<uint8_t> scroller() const {
    const int top = first_row + BITMAP_ROWS + 4;
    std::vector<uint8_t> rows;
    for (int row = top; row < top + SCROLLER_ROWS; ++row)
      rows.insert(rows.end(), console.maria.frameBuffer[row],
                  console.maria.frameBuffer[row] + FRAME_BUFFER_COLUMNS);
    return rows;
  }
};

TEST_F(HeavyCart, EveryFrameShowsTheWholeBitmapAndAll86SpritesWhole) {
  const std::vector<int> sprites = spritesInUse();
  ASSERT_EQ(int(sprites.size()), SPRITES);
  const uint8_t* ram = console.memory.base();
  const int finished = ram[FRAMES] | ram[FRAMES + 1] << 8;
  for (int frame = 1; frame <= 40; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    // The positions this frame shows: worked out in the frame before.
    const std::vector<uint8_t> x(ram + SPRITE_X, ram + SPRITE_X + 128);
    const std::vector<uint8_t> top(ram + BAND_TOP, ram + BAND_TOP + BANDS);
    console.runFrame(MachineInput{});

    // Where the sprites' lit pixels must be, from their shapes in the ROM.
    std::vector<bool> expected(size_t(BITMAP_ROWS) * FRAME_BUFFER_COLUMNS);
    for (int i : sprites) {
      const int band = i % BANDS, shape = (band + i / BANDS) % SHAPES;
      const int firstRow = 16 * band + (top[band] - (SPRITE_PAGES >> 8));
      ASSERT_TRUE(firstRow >= 16 * band && firstRow < 16 * band + 16) << "sprite " << i;
      for (int row = 0; row < 16; ++row)
        for (int pixel = 0; pixel < 8; ++pixel)
          if (shapePixel(shape, row, pixel))
            for (int half = 0; half < 2; ++half)
              expected[size_t(firstRow + row) * FRAME_BUFFER_COLUMNS + 2 * (x[i] + pixel) + half] = true;
    }
    // Every lit sprite pixel shows a sprite colour and nothing else does,
    // and the bitmap leaves no pixel of background: one object lost shows.
    int wrong = 0, background = 0;
    for (int row = 0; row < BITMAP_ROWS; ++row)
      for (int column = 0; column < FRAME_BUFFER_COLUMNS; ++column) {
        const uint8_t value = console.maria.frameBuffer[first_row + row][column];
        const bool sprite = SPRITE_COLOURS.count(value) != 0;
        if (sprite != expected[size_t(row) * FRAME_BUFFER_COLUMNS + column] && ++wrong <= 5)
          ADD_FAILURE() << "row " << row << " column " << column
                        << (sprite ? ": a sprite colour" : ": no sprite");
        background += value == 0;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(background, 0);
  }
  EXPECT_EQ((ram[FRAMES] | ram[FRAMES + 1] << 8) - finished, 40) << "the main loop missed frames";
}

TEST_F(HeavyCart, TheScrollerMovesTwoPixelsLeftEachFrame) {
  std::vector<uint8_t> before = scroller();
  int text = 0;
  for (uint8_t value : before) text += value == TEXT_COLOUR;
  EXPECT_GT(text, 200) << "no text in the scroller";
  for (int frame = 0; frame < 12; ++frame) {  // past three characters' steps
    SCOPED_TRACE("frame " + std::to_string(frame));
    console.runFrame(MachineInput{});
    const std::vector<uint8_t> after = scroller();
    for (int row = 0; row < SCROLLER_ROWS; ++row)
      for (int column = 0; column + 2 < FRAME_BUFFER_COLUMNS; ++column)
        ASSERT_EQ(after[row * FRAME_BUFFER_COLUMNS + column], before[row * FRAME_BUFFER_COLUMNS + column + 2])
            << "row " << row << " column " << column;
    before = after;
  }
}

TEST_F(HeavyCart, ATunePlaysOnThePokeyAt0450) {
  EXPECT_TRUE(console.cartridge.info.pokey);
  EXPECT_EQ(console.cartridge.info.pokey_locations, CART_POKEY_AT_0450);
  // Four voices with their own envelopes over two seconds: many levels, and
  // frames that sound different from one another as the notes change.
  std::set<uint8_t> levels;
  std::set<std::vector<uint8_t>> frames;
  for (int frame = 0; frame < 120; ++frame) {
    console.runFrame(MachineInput{});
    const auto& samples = console.pokey.samples;
    const int count = console.region.state.pokey_sample_count;
    levels.insert(samples.begin(), samples.begin() + count);
    frames.insert(std::vector<uint8_t>(samples.begin(), samples.begin() + count));
  }
  EXPECT_GE(levels.size(), 12u);
  EXPECT_GE(frames.size(), 100u);
}

}  // namespace
