// The front end's 6x10 bitmap font.
//
// 256 glyphs of 10 row bytes in ISO 8859-1 order; the glyph of code n starts at
// byte 10 * n. A row byte holds one pixel row, top row first: bit 5 is the
// leftmost column, bit 0 the rightmost, bits 6 and 7 are always clear. Codes 0
// to 31 are line-drawing and symbol glyphs (1 is the diamond the editor shows
// for a tab), 32 and 127 to 160 are blank.
#pragma once

#include <cstdint>

constexpr int FONT_WIDTH = 6;
constexpr int FONT_HEIGHT = 10;
constexpr int FONT_GLYPHS = 256;
constexpr int FONT_6X10_BYTES = FONT_GLYPHS * FONT_HEIGHT;

extern const uint8_t FONT_6X10[FONT_6X10_BYTES];

// The toolkit's current font: its glyph table and the size of one glyph.
struct UiFont {
  const uint8_t* glyphs;
  int width;
  int height;
};

extern const UiFont FONT_6X10_INFO;

// Row `row` (0 to 9) of the glyph of `code`.
inline uint8_t font_row(uint8_t code, int row) { return FONT_6X10[code * FONT_HEIGHT + row]; }
