#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Maria.h"
#include "Region.h"
#include "TestSupport.h"

namespace {

using test::console;

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Colours are packed as red, green, blue, so index 0x0F reads bytes 45 to 47. The index must stay
// below 256 to remain inside the 768 bytes.
Rgb entry(const uint8_t* palette, int index) {
  return {palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]};
}

void expectWindow(const ScreenWindow& w, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
  EXPECT_EQ(w.left, left);
  EXPECT_EQ(w.top, top);
  EXPECT_EQ(w.right, right);
  EXPECT_EQ(w.bottom, bottom);
}

class RegionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console().region.reset();
    console().region.state.palette_file_name.clear();
  }
};

TEST_F(RegionTest, ResetInstallsTheSystemsTimingAndPalette) {
  struct Case {
    TvSystem system;
    uint32_t dma_bottom, picture_bottom;
    uint16_t lines, frames;
    const uint8_t* palette;
  };
  const Case cases[] = {
      {TvSystem::Ntsc, 258, 249, 262, 60, Region::default_palette},
      {TvSystem::Pal, 308, 299, 313, 50, Region::pal_palette},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.system));
    console().region.state.dma_window = {1, 2, 3, 4};
    console().region.state.picture_window = {5, 6, 7, 8};
    console().region.state.lines_per_frame = 1;
    console().region.state.frames_per_second = 1;
    console().region.state.tia_sample_count = console().region.state.pokey_sample_count = 1;
    std::memset(console().region.state.active_palette, 0x5A, Region::PALETTE_BYTES);
    console().region.state.palette_file_name = "kept.pal";

    console().region.reset(c.system);
    EXPECT_EQ(console().region.state.system, c.system);
    expectWindow(console().region.state.dma_window, 0, 16, 319, c.dma_bottom);
    expectWindow(console().region.state.picture_window, 0, 26, 319, c.picture_bottom);
    EXPECT_EQ(console().region.state.lines_per_frame, c.lines);
    EXPECT_EQ(console().region.state.frames_per_second, c.frames);
    EXPECT_EQ(console().region.state.tia_sample_count, 2 * c.lines);
    EXPECT_EQ(console().region.state.pokey_sample_count, 2 * c.lines);
    EXPECT_EQ(console().region.audioSampleRate(), 2u * c.lines * c.frames);
    EXPECT_EQ(std::memcmp(console().region.state.active_palette, c.palette, Region::PALETTE_BYTES), 0);
    EXPECT_EQ(console().region.state.palette_file_name, "kept.pal");
  }
  // 243 and 293 DMA lines; the whole picture fits the FrameBuffer on both.
  console().region.reset(TvSystem::Pal);
  EXPECT_EQ(console().region.state.dma_window.bottom - console().region.state.dma_window.top + 1, 293u);
  EXPECT_LT(int(console().region.state.dma_window.bottom + 1 - console().region.state.dma_window.top),
            FRAME_BUFFER_ROWS);
}

TEST_F(RegionTest, RegionComesFromTheCartridgeUnlessForced) {
  struct Case {
    RegionChoice choice;
    uint8_t cartridge;
    TvSystem system;
  };
  const Case cases[] = {
      {RegionChoice::Auto, 0, TvSystem::Ntsc}, {RegionChoice::Auto, 1, TvSystem::Pal},
      {RegionChoice::Auto, 2, TvSystem::Ntsc}, {RegionChoice::Auto, 3, TvSystem::Pal},
      {RegionChoice::Ntsc, 1, TvSystem::Ntsc}, {RegionChoice::Pal, 0, TvSystem::Pal},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Region::systemFor(c.choice, c.cartridge), c.system) << int(c.choice) << " " << int(c.cartridge);
}

// The PAL console makes its colours the same way: greys equal, every other
// colour of the same brightness as the NTSC one but of a different hue.
TEST_F(RegionTest, PalPaletteKeepsTheGreysAndTheBrightness) {
  auto luma = [](const Rgb& c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; };
  for (int i = 0; i < 16; ++i)
    EXPECT_TRUE(entry(Region::pal_palette, i) == entry(Region::default_palette, i)) << i;
  int differing = 0;
  for (int i = 16; i < 256; ++i) {
    const Rgb pal = entry(Region::pal_palette, i), ntsc = entry(Region::default_palette, i);
    differing += !(pal == ntsc);
    EXPECT_NEAR(luma(pal), luma(ntsc), 8.0) << i;
  }
  EXPECT_GT(differing, 200);
}

TEST_F(RegionTest, DefaultPaletteEntries) {
  struct Case {
    int index;
    Rgb rgb;
  };
  const Case cases[] = {
      {0x00, {0x00, 0x00, 0x00}}, {0x0F, {0xFF, 0xFF, 0xFF}}, {0x08, {0xA7, 0xA7, 0xA7}},
      {0x10, {0x4C, 0x32, 0x00}}, {0x2A, {0xFF, 0xBA, 0x3A}}, {0x47, {0xD6, 0x27, 0x30}},
      {0x5C, {0xFF, 0x9D, 0xE5}}, {0x7F, {0xDA, 0xD1, 0xFF}}, {0x83, {0x0A, 0x2B, 0xD1}},
      {0xA3, {0x50, 0x8E, 0x79}}, {0xB0, {0x00, 0x4A, 0x00}}, {0xC6, {0x1B, 0xD2, 0x09}},
      {0xD9, {0xBC, 0xC7, 0x30}}, {0xE1, {0x55, 0x24, 0x00}}, {0xF0, {0x5C, 0x27, 0x00}},
      {0xFF, {0xFF, 0xEA, 0x98}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(entry(Region::default_palette, c.index) == c.rgb) << std::hex << c.index;
    EXPECT_TRUE(entry(console().region.state.active_palette, c.index) == c.rgb) << std::hex << c.index;
  }
  // Hue 0 is a grey ramp that brightens with every luminance step.
  for (int i = 0; i < 16; ++i) {
    const Rgb grey = entry(Region::default_palette, i);
    EXPECT_TRUE(grey.r == grey.g && grey.g == grey.b) << i;
    if (i > 0) {
      EXPECT_GT(grey.r, entry(Region::default_palette, i - 1).r) << i;
    }
  }
}

TEST_F(RegionTest, SetPaletteCopiesAllEntries) {
  std::vector<uint8_t> palette(Region::PALETTE_BYTES);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(255 - i % 256);
  console().region.setPalette(palette.data());
  EXPECT_EQ(std::memcmp(console().region.state.active_palette, palette.data(), Region::PALETTE_BYTES), 0);
}

// Bytes unlike any default entry, so the test sees which ones were replaced.
test::Bytes paletteBytes(size_t size) {
  test::Bytes bytes(size);
  // Byte i depends on i alone, so a shorter result equals the start of a longer one; PaletteFiles
  // relies on this to rebuild just the replaced bytes. Values wrap at 256: byte 37 comes to 262
  // and is stored as 6.
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + 3);
  return bytes;
}

TEST_F(RegionTest, PaletteFiles) {
  struct Case {
    const char* name;
    int size;  // -1: no file
    bool loaded;
    const char* error;  // nullptr: none
    size_t replaced;    // leading bytes taken from the file
  };
  const Case cases[] = {
      {"exact.pal", 768, true, nullptr, 768},
      {"long.pal", 1000, true, nullptr, 768},
      {"short.pal", 767, false, "Failed to read the palette data.", 767},
      {"empty.pal", 0, false, "Failed to read the palette data.", 0},
      {"missing.pal", -1, false, "Failed to open the palette file %s for reading.", 0},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::string path = dir.file(c.name);
    if (c.size >= 0) test::writeFile(path, paletteBytes(size_t(c.size)));
    console().region.reset();
    console().region.state.palette_file_name = "before.pal";
    test::LogCapture log;

    EXPECT_EQ(console().region.loadPaletteFile(path), c.loaded) << c.name;

    std::vector<test::LogReport> expected = {{Log::Level::Info, "", "Opening palette file " + path + "."}};
    if (c.error) {
      std::string message = c.error;
      const size_t at = message.find("%s");
      if (at != std::string::npos) message.replace(at, 2, path);
      expected.push_back({Log::Level::Error, "Palette", message});
    }
    ASSERT_EQ(log.reports().size(), expected.size()) << c.name;
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(log.reports()[i].level, expected[i].level) << c.name;
      EXPECT_EQ(log.reports()[i].source, expected[i].source) << c.name;
      EXPECT_EQ(log.reports()[i].message, expected[i].message) << c.name;
    }

    const test::Bytes file = paletteBytes(c.replaced);
    for (size_t i = 0; i < Region::PALETTE_BYTES; ++i) {
      const uint8_t want = i < c.replaced ? file[i] : Region::default_palette[i];
      ASSERT_EQ(console().region.state.active_palette[i], want) << c.name << " byte " << i;
    }
    EXPECT_EQ(console().region.state.palette_file_name, c.loaded ? path : "before.pal") << c.name;
  }
}

TEST_F(RegionTest, EmptyPaletteNameFilesOneErrorAndChangesNothing) {
  test::LogCapture log;
  EXPECT_FALSE(console().region.loadPaletteFile(""));
  ASSERT_EQ(log.reports().size(), 1u);
  EXPECT_TRUE(log.hasError("Palette filename is invalid.", "Palette"));
  EXPECT_EQ(
      std::memcmp(console().region.state.active_palette, Region::default_palette, Region::PALETTE_BYTES), 0);
  EXPECT_EQ(console().region.state.palette_file_name, "");
}

TEST_F(RegionTest, ResetUndoesALoadedPalette) {
  test::TempDir dir;
  test::writeFile(dir.file("p.pal"), paletteBytes(768));
  ASSERT_TRUE(console().region.loadPaletteFile(dir.file("p.pal")));
  console().region.reset();
  EXPECT_EQ(
      std::memcmp(console().region.state.active_palette, Region::default_palette, Region::PALETTE_BYTES), 0);
  EXPECT_EQ(console().region.state.palette_file_name, dir.file("p.pal"));
}

// Maria draws each scanline into the row the region names for it, and the
// picture (what the front end shows, the runner saves and the picture hash
// covers) is those rows of the picture window's lines, nothing beyond: a
// frame of background alone fills exactly them, on both systems.
TEST_F(RegionTest, ScanlinesLandInTheRowsThePictureShows) {
  struct Case {
    TvSystem system;
    uint8_t header_region;
    uint32_t last_picture_line;
    int rows;
  } cases[] = {{TvSystem::Ntsc, 0, 249, 224}, {TvSystem::Pal, 1, 299, 274}};
  const test::Bytes program = {0xA9, 0x55,         // C000 LDA #$55
                               0x85, 0x20,         // C002 STA BACKGRND
                               0x4C, 0x04, 0xC0};  // C004 JMP $C004
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.system));
    test::HeaderFields header;
    header.region = c.header_region;
    test::Bytes image = test::makeA78(test::makeRom(0x4000, 0xC000, program), header);
    ASSERT_TRUE(console().loadCartridge(image.data(), uint32_t(image.size())));
    const Region& region = console().region;
    ASSERT_EQ(region.state.system, c.system);
    EXPECT_EQ(region.frameRow(16), 0) << "the first DMA line is the first row";
    EXPECT_EQ(region.frameRow(15), -1);
    EXPECT_EQ(region.firstPictureRow(), 10) << "the same first row on both systems";
    EXPECT_EQ(region.pictureRows(), c.rows);
    EXPECT_EQ(region.frameRow(c.last_picture_line), region.firstPictureRow() + c.rows - 1);

    console().runFrame(MachineInput{});
    const int first = region.firstPictureRow(), last = first + region.pictureRows() - 1;
    for (int row = 0; row < FRAME_BUFFER_ROWS; ++row)
      ASSERT_EQ(console().maria.frameBuffer[row][0], row >= first && row <= last ? 0x55 : 0) << "row " << row;

    const uint64_t shown = console().maria.pictureHash();
    for (int row : {first - 1, last + 1}) {
      console().maria.frameBuffer[row][0] = 0x12;
      EXPECT_EQ(console().maria.pictureHash(), shown) << "row " << row << " is not shown";
    }
    for (int row : {first, last}) {
      const uint8_t was = console().maria.frameBuffer[row][0];
      console().maria.frameBuffer[row][0] = 0x12;
      EXPECT_NE(console().maria.pictureHash(), shown) << "row " << row << " is shown";
      console().maria.frameBuffer[row][0] = was;
    }
  }
}

}  // namespace
