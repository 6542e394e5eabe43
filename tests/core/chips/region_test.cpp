/*
 * Checks the Region settings: what reset installs, and how the active palette is replaced from
 * memory or from a file. These values are shared between tests, so the fixture calls Region::reset
 * before each one and clears the palette file name, which reset keeps. The file tests write a
 * temporary file, load it, and then compare the return value, the active palette, the stored name
 * and, in most cases, the log reports.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Region.h"
#include "TestSupport.h"

namespace {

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
    Region::reset();
    Region::palette_file_name.clear();
  }
};

TEST_F(RegionTest, ResetInstallsTheSixtyHertzValues) {
  // Each field first gets a value other than the one reset installs, so a field that reset misses
  // fails below.
  Region::dma_window = {1, 2, 3, 4};
  Region::picture_window = {5, 6, 7, 8};
  Region::lines_per_frame = 312;
  Region::frames_per_second = 50;
  Region::tia_sample_count = Region::pokey_sample_count = 624;
  std::memset(Region::active_palette, 0x5A, Region::PALETTE_BYTES);
  Region::palette_file_name = "kept.pal";

  Region::reset();
  expectWindow(Region::dma_window, 0, 16, 319, 258);
  expectWindow(Region::picture_window, 0, 26, 319, 248);
  EXPECT_EQ(Region::lines_per_frame, 262);
  EXPECT_EQ(Region::frames_per_second, 60);
  EXPECT_EQ(Region::tia_sample_count, 524);
  EXPECT_EQ(Region::pokey_sample_count, 524);
  EXPECT_EQ(std::memcmp(Region::active_palette, Region::default_palette, Region::PALETTE_BYTES), 0);
  EXPECT_EQ(Region::palette_file_name, "kept.pal");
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
    EXPECT_TRUE(entry(Region::active_palette, c.index) == c.rgb) << std::hex << c.index;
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
  // The bytes run from 255 down to 0 three times over, so entry 0 becomes 255, 254, 253 where the
  // default has black.
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(255 - i % 256);
  Region::setPalette(palette.data());
  EXPECT_EQ(std::memcmp(Region::active_palette, palette.data(), Region::PALETTE_BYTES), 0);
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
  // A full palette is 256 x 3 = 768 bytes, and what follows in a longer file is ignored. A file
  // one byte short fails, yet its 767 bytes are already in the active palette and only the last
  // blue value stays at its default.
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
    // Clears what the case before left behind; otherwise the last byte in the short.pal case would
    // still come from long.pal instead of the default palette.
    Region::reset();
    // A marker name, which shows that a failed load leaves the stored name alone.
    Region::palette_file_name = "before.pal";
    test::LogCapture log;

    EXPECT_EQ(Region::loadPaletteFile(path), c.loaded) << c.name;

    // The opening report is expected for the missing file too, ahead of the error.
    std::vector<test::LogReport> expected = {{Log::Level::Info, "", "Opening palette file " + path + "."}};
    if (c.error) {
      std::string message = c.error;
      const size_t at = message.find("%s");
      if (at != std::string::npos) message.replace(at, 2, path);
      expected.push_back({Log::Level::Error, "Palette", message});
    }
    // Has to stop the test on a mismatch, because the loop below indexes the reports by the
    // expected count and would run past a shorter list.
    ASSERT_EQ(log.reports().size(), expected.size()) << c.name;
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(log.reports()[i].level, expected[i].level) << c.name;
      EXPECT_EQ(log.reports()[i].source, expected[i].source) << c.name;
      EXPECT_EQ(log.reports()[i].message, expected[i].message) << c.name;
    }

    const test::Bytes file = paletteBytes(c.replaced);
    for (size_t i = 0; i < Region::PALETTE_BYTES; ++i) {
      // Bytes beyond the replaced part must still match the default palette, which also keeps the
      // index inside the shorter file vector.
      const uint8_t want = i < c.replaced ? file[i] : Region::default_palette[i];
      ASSERT_EQ(Region::active_palette[i], want) << c.name << " byte " << i;
    }
    EXPECT_EQ(Region::palette_file_name, c.loaded ? path : "before.pal") << c.name;
  }
}

TEST_F(RegionTest, EmptyPaletteNameFilesOneErrorAndChangesNothing) {
  test::LogCapture log;
  EXPECT_FALSE(Region::loadPaletteFile(""));
  // An empty name is refused without the opening report, so the error stands alone.
  ASSERT_EQ(log.reports().size(), 1u);
  EXPECT_TRUE(log.hasError("Palette filename is invalid.", "Palette"));
  EXPECT_EQ(std::memcmp(Region::active_palette, Region::default_palette, Region::PALETTE_BYTES), 0);
  EXPECT_EQ(Region::palette_file_name, "");
}

TEST_F(RegionTest, ResetUndoesALoadedPalette) {
  test::TempDir dir;
  test::writeFile(dir.file("p.pal"), paletteBytes(768));
  ASSERT_TRUE(Region::loadPaletteFile(dir.file("p.pal")));
  Region::reset();
  EXPECT_EQ(std::memcmp(Region::active_palette, Region::default_palette, Region::PALETTE_BYTES), 0);
  // Reset restores the colours but not the name, so the name now refers to a file whose colours
  // are no longer active.
  EXPECT_EQ(Region::palette_file_name, dir.file("p.pal"));
}

}  // namespace
