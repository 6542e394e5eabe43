// The busy-frame cartridge (carts/tests/busy.s) the handheld's budget is
// measured on: every frame must really hold its 86 sprites, each whole and
// each moving, or the budget measures a lighter frame than it claims.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Korvaxeon.h"
#include "TestSupport.h"

#ifndef KORVAXEON_CARTS_DIR
#error "carts/CMakeLists.txt defines where the cartridges are built"
#endif

namespace {

constexpr int ZONES = 12;
constexpr int ZONE_ROWS = 16;
constexpr int SPRITE_PIXELS = 16 * 2 * 16;  // 16 wide in 160A (2 FrameBuffer columns each), 16 rows
constexpr uint16_t FRAMES = 0x2280;

// Non-black FrameBuffer pixels in each sprite zone, counted from the first
// non-black row.
std::array<int, ZONES> litPixelsByZone() {
  Console& console = test::console();
  std::array<int, ZONES> lit{};
  int first = -1;
  for (int row = 0; row < FRAME_BUFFER_ROWS; ++row) {
    for (int column = 0; column < FRAME_BUFFER_COLUMNS; ++column) {
      if (console.maria.frameBuffer[row][column] == 0) continue;
      if (first < 0) first = row;
      const int zone = (row - first) / ZONE_ROWS;
      if (zone < ZONES) ++lit[zone];
    }
  }
  return lit;
}

std::vector<uint8_t> picture() {
  Console& console = test::console();
  const uint8_t* pixels = &console.maria.frameBuffer[0][0];
  return std::vector<uint8_t>(pixels, pixels + FRAME_BUFFER_ROWS * FRAME_BUFFER_COLUMNS);
}

TEST(BusyCart, EveryFrameShowsAll86SpritesWholeAndMoving) {
  Console& console = test::console();
  ASSERT_TRUE(console.cartridge.loadFile(std::string(KORVAXEON_CARTS_DIR) + "/busy.a78"));
  console.reset();
  // The lists go up and DMA comes on in the first vertical blank, after the
  // start-up's clearing of RAM: the next frame is the first drawn whole.
  console.runFrame(MachineInput{});
  console.runFrame(MachineInput{});
  // Zones 0 and 1 hold eight sprites, the other ten seven: 86 in all.
  std::array<int, ZONES> expected{};
  for (int zone = 0; zone < ZONES; ++zone) expected[zone] = (zone < 2 ? 8 : 7) * SPRITE_PIXELS;

  std::vector<uint8_t> previous = picture();
  for (int frame = 3; frame <= 40; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    console.runFrame(MachineInput{});
    EXPECT_EQ(litPixelsByZone(), expected);
    const std::vector<uint8_t> now = picture();
    EXPECT_TRUE(now != previous) << "the sprites stood still";
    previous = now;
  }
  const uint8_t* ram = console.memory.base();
  EXPECT_GE(ram[FRAMES] | ram[FRAMES + 1] << 8, 38) << "the main loop missed frames";
}

}  // namespace
