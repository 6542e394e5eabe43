// The 6x10 glyph table: the shapes other code and players rely on, the blank
// ranges that padding depends on, and the row-byte layout.
#include "Font.h"

#include <gtest/gtest.h>

#include <array>

namespace {

struct GlyphRows {
  int code;
  const char* name;
  std::array<uint8_t, 10> rows;
};

// Bit 5 is the leftmost column: a glyph read with the wrong bit order or
// shifted by a row fails here.
const GlyphRows TELLING_ROWS[] = {
    {65, "A", {0x00, 0x08, 0x14, 0x22, 0x22, 0x3E, 0x22, 0x22, 0x00, 0x00}},
    {103, "g", {0x00, 0x00, 0x00, 0x1E, 0x22, 0x22, 0x1E, 0x02, 0x22, 0x1C}},
    {95, "_", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3E, 0x00}},
    {233, "e acute", {0x04, 0x08, 0x00, 0x1C, 0x22, 0x3E, 0x20, 0x1C, 0x00, 0x00}},
    {1, "diamond", {0x00, 0x00, 0x08, 0x1C, 0x3E, 0x1C, 0x08, 0x00, 0x00, 0x00}},
    {2, "checkerboard", {0x2A, 0x15, 0x2A, 0x15, 0x2A, 0x15, 0x2A, 0x15, 0x2A, 0x15}},
    {16, "scan line at the top row", {0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {25, "vertical bar through column 2", {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}},
};

bool isBlank(int code) {
  for (int row = 0; row < FONT_HEIGHT; ++row)
    if (font_row(static_cast<uint8_t>(code), row) != 0) return false;
  return true;
}

TEST(Font, InfoDescribesTheTable) {
  EXPECT_EQ(FONT_6X10_INFO.glyphs, FONT_6X10);
  EXPECT_EQ(FONT_6X10_INFO.width, 6);
  EXPECT_EQ(FONT_6X10_INFO.height, 10);
  EXPECT_EQ(sizeof(FONT_6X10), 2560u);
}

TEST(Font, TellingGlyphsHaveTheirExactRows) {
  for (const GlyphRows& glyph : TELLING_ROWS) {
    SCOPED_TRACE(glyph.name);
    for (int row = 0; row < FONT_HEIGHT; ++row)
      EXPECT_EQ(FONT_6X10[glyph.code * 10 + row], glyph.rows[row]) << "row " << row;
  }
}

TEST(Font, SpaceAndControlRangeAreBlank) {
  EXPECT_TRUE(isBlank(32));
  for (int code = 127; code <= 160; ++code) EXPECT_TRUE(isBlank(code)) << "code " << code;
}

// Symbols 0 to 31, ASCII 33 to 126 and Latin-1 161 to 255 all draw something.
TEST(Font, EveryCodeOutsideTheBlankRangesHasInk) {
  for (int code = 0; code < FONT_GLYPHS; ++code) {
    const bool blankRange = code == 32 || (code >= 127 && code <= 160);
    if (!blankRange) {
      EXPECT_FALSE(isBlank(code)) << "code " << code;
    }
  }
}

TEST(Font, RowBytesUseOnlySixColumns) {
  for (int i = 0; i < FONT_6X10_BYTES; ++i)
    ASSERT_EQ(FONT_6X10[i] & 0xC0, 0) << "glyph " << i / 10 << " row " << i % 10;
}

// Capitals sit on rows 1 to 7, leaving a blank top row and room for the
// descenders of the line above, so lines 10 pixels apart never touch.
TEST(Font, CapitalsAndDigitsStayWithinRowsOneToSeven) {
  for (int code = 0; code < FONT_GLYPHS; ++code) {
    const bool capitalOrDigit = (code >= 'A' && code <= 'Z' && code != 'Q') || (code >= '0' && code <= '9');
    if (!capitalOrDigit) continue;
    EXPECT_EQ(font_row(static_cast<uint8_t>(code), 0), 0) << char(code);
    EXPECT_EQ(font_row(static_cast<uint8_t>(code), 8), 0) << char(code);
    EXPECT_EQ(font_row(static_cast<uint8_t>(code), 9), 0) << char(code);
  }
}

}  // namespace
