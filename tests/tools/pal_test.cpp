// The PAL console through the runner: carts/tests/pal.s measures its own
// frame with WSYNC, and the picture, the frame rate and the sound rate must
// follow the system the cartridge's TV byte (or --region) picks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Korvaxeon.h"
#include "PictureFiles.h"
#include "Runner.h"
#include "TestSupport.h"

#ifndef KORVAXEON_CARTS_DIR
#error "carts/CMakeLists.txt defines where the cartridges are built"
#endif

namespace {

constexpr uint16_t RESULT = 0x2200;
constexpr uint16_t FRAMES = 0x2280;

unsigned ram16(uint16_t address) {
  const uint8_t* memory = test::console().memory.base();
  return memory[address] | memory[address + 1] << 8;
}

uint32_t littleEndian32(const test::Bytes& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

TEST(PalCartridge, RunsThePalFrameWithItsRateAndPalette) {
  Console& console = test::console();
  struct Case {
    const char* name;
    RegionChoice region;
    TvSystem system;
    unsigned dma_lines, blank_lines;
    uint16_t frames_per_second;
    uint32_t sample_rate;
    const uint8_t* palette;
    int picture_rows;
  };
  const Case cases[] = {
      {"the TV byte", RegionChoice::Auto, TvSystem::Pal, 293, 20, 50, 31300, Region::pal_palette, 274},
      {"--region ntsc", RegionChoice::Ntsc, TvSystem::Ntsc, 243, 19, 60, 31440, Region::default_palette, 224},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    runner::Options options;
    options.cartridge = std::string(KORVAXEON_CARTS_DIR) + "/pal.a78";
    options.frames = 100;
    options.region = c.region;
    options.wav = dir.file("s.wav");
    FILE* out = std::tmpfile();
    ASSERT_EQ(runner::run(console, options, out, out), runner::EXIT_OK);
    std::fclose(out);

    EXPECT_EQ(console.cartridge.info.region, 1);
    EXPECT_EQ(console.region.state.system, c.system);
    EXPECT_EQ(ram16(RESULT), c.dma_lines) << "lines with MSTAT clear";
    EXPECT_EQ(console.memory.base()[RESULT + 2], c.blank_lines) << "lines of vertical blank";
    EXPECT_GE(ram16(FRAMES), 98u);
    EXPECT_EQ(console.framesPerSecond(), c.frames_per_second);
    EXPECT_EQ(littleEndian32(test::readFile(options.wav), 24), c.sample_rate);
    EXPECT_EQ(test::readFile(options.wav).size(), 44u + 100u * (c.sample_rate / c.frames_per_second));

    // Every picture row, the last included, in the background's colour of the system's palette.
    const std::vector<uint8_t> rgb = runner::pictureRgb(console);
    ASSERT_EQ(runner::pictureHeight(console), c.picture_rows);
    ASSERT_EQ(rgb.size(), size_t(320) * size_t(c.picture_rows) * 3);
    for (size_t pixel = 0; pixel < rgb.size() / 3; pixel += 97)
      ASSERT_EQ(std::vector<uint8_t>(rgb.begin() + 3 * pixel, rgb.begin() + 3 * pixel + 3),
                std::vector<uint8_t>(c.palette + 3 * 0x1A, c.palette + 3 * 0x1A + 3))
          << "pixel " << pixel;
  }
}

}  // namespace
