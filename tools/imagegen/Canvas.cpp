#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Font.h"
#include "PngWriter.h"

namespace imagegen {
namespace {

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Clamps before rounding, so a value slightly outside 0 to 255 sticks at the end instead of
// wrapping in the cast.
uint8_t toByte(float v) { return uint8_t(std::lround(std::min(255.0f, std::max(0.0f, v)))); }

// Undoes the sRGB transfer curve, as luminance needs light intensities. Channels up to 10 (10 /
// 255 = 0.039) take the straight part, 11 and above the power curve.
float linear(uint8_t channel) {
  float c = channel / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// A 3x5 capitals font for key names that must fit four to a small key; rows
// top first, '#' inked. Glyphs may be wider where three columns read badly.
struct SmallGlyph {
  char code;
  // The rows of one glyph must be equally long: the width is taken from the first row and used to
  // index the others.
  const char* rows[SMALL_TEXT_HEIGHT];
};

const SmallGlyph SMALL_FONT[] = {
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}},
    {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'C', {".##", "#..", "#..", "#..", ".##"}},
    {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'E', {"###", "#..", "##.", "#..", "###"}},
    {'F', {"###", "#..", "##.", "#..", "#.."}},
    {'G', {".##", "#..", "#.#", "#.#", ".##"}},
    {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    {'I', {"###", ".#.", ".#.", ".#.", "###"}},
    {'J', {"..#", "..#", "..#", "#.#", ".#."}},
    {'K', {"#.#", "#.#", "##.", "#.#", "#.#"}},
    {'L', {"#..", "#..", "#..", "#..", "###"}},
    {'M', {"#...#", "##.##", "#.#.#", "#...#", "#...#"}},
    {'N', {"#..#", "##.#", "#.##", "#..#", "#..#"}},
    {'O', {".#.", "#.#", "#.#", "#.#", ".#."}},
    {'P', {"##.", "#.#", "##.", "#..", "#.."}},
    {'Q', {".#.", "#.#", "#.#", "##.", ".##"}},
    {'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    {'S', {".##", "#..", ".#.", "..#", "##."}},
    {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    {'U', {"#.#", "#.#", "#.#", "#.#", "###"}},
    {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
    {'W', {"#...#", "#...#", "#.#.#", "##.##", "#...#"}},
    {'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
    {'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}},
    {'Z', {"###", "..#", ".#.", "#..", "###"}},
    {'0', {"###", "#.#", "#.#", "#.#", "###"}},
    {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"##.", "..#", ".#.", "#..", "###"}},
    {'3', {"##.", "..#", ".#.", "..#", "##."}},
    {'4', {"#.#", "#.#", "###", "..#", "..#"}},
    {'5', {"###", "#..", "##.", "..#", "##."}},
    {'6', {".##", "#..", "###", "#.#", "###"}},
    {'7', {"###", "..#", ".#.", ".#.", ".#."}},
    {'8', {"###", "#.#", "###", "#.#", "###"}},
    {'9', {"###", "#.#", "###", "..#", "##."}},
    {'-', {"...", "...", "###", "...", "..."}},
    {'.', {".", ".", ".", ".", "#"}},
    {':', {".", "#", ".", "#", "."}},
    {'+', {"...", ".#.", "###", ".#.", "..."}},
    {'=', {"...", "###", "...", "###", "..."}},
    {'/', {"..#", "..#", ".#.", "#..", "#.."}},
    {' ', {"..", "..", "..", "..", ".."}},
    {'_', {".....", ".....", ".....", "#...#", "#####"}},
    {'<', {"..#....", ".##....", "#######", ".##....", "..#...."}},
};

// Gives null for a character without a glyph, lower-case letters among them; the text functions
// skip those without advancing.
const SmallGlyph* smallGlyph(char c) {
  for (const SmallGlyph& g : SMALL_FONT)
    if (g.code == c) return &g;
  return nullptr;
}

int smallGlyphWidth(const SmallGlyph& g) { return int(std::string(g.rows[0]).size()); }

// Calls plot with the scaled offset, from the text's origin, of the top-left corner of each inked
// font pixel. Drawing and measuring share this walk, so they agree on positions.
template <typename Plot>
void forEachFontPixel(const std::string& text, int scale, Plot plot) {
  int pen = 0;
  // Unsigned, so that bytes above 127 don't reach the font lookup as negative codes.
  for (unsigned char code : text) {
    for (int row = 0; row < FONT_HEIGHT; ++row) {
      uint8_t bits = font_row(code, row);
      // Bit 0x20 is the leftmost of the six columns, and each step right tests the next lower bit.
      for (int column = 0; column < FONT_WIDTH; ++column)
        if (bits & (0x20 >> column)) plot(pen + column * scale, row * scale);
    }
    pen += FONT_WIDTH * scale;
  }
}

}  // namespace

Rgba mix(Rgba a, Rgba b, float t) {
  // The clamp lets verticalGradient hold its end colours above and below its range.
  t = clamp01(t);
  auto lerp = [t](uint8_t p, uint8_t q) { return toByte(p + (q - p) * t); };
  return Rgba{lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a)};
}

// The alpha must lie in 0 to 255, as the cast keeps only the low eight bits.
Rgba withAlpha(Rgba c, int alpha) { return Rgba{c.r, c.g, c.b, uint8_t(alpha)}; }

float luminance(Rgba c) { return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b); }

// Measures the distance to an inner box shrunk by radius on each side, then subtracts radius,
// which rounds the corners. For a 40 x 40 box at the origin with radius 7, hx is 13: the edge
// point (40, 20) has qx 7 and gives 7 - 7 = 0, while the square corner (40, 40) gives 9.9 - 7 =
// 2.9, outside. The radius should not exceed half the shorter side.
Shape roundedBox(float left, float top, float width, float height, float radius) {
  float cx = left + width / 2, cy = top + height / 2;
  float hx = width / 2 - radius, hy = height / 2 - radius;
  return [=](float x, float y) {
    float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
  };
}

Shape circle(float cx, float cy, float radius) {
  return [=](float x, float y) { return std::hypot(x - cx, y - cy) - radius; };
}

Shape segment(float x0, float y0, float x1, float y1, float halfWidth) {
  return [=](float x, float y) {
    float dx = x1 - x0, dy = y1 - y0;
    // Position of the nearest point along the line, 0 at the first end and 1 at the second; the
    // clamp gives round caps. The ends must differ, since their squared distance is the divisor.
    float t = clamp01(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy));
    return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) - halfWidth;
  };
}

Shape outline(Shape shape, float width) {
  return [=](float x, float y) { return std::fabs(shape(x, y)) - width / 2; };
}

Paint solid(Rgba c) {
  return [c](float, float) { return c; };
}

// Requires top and bottom to differ, as their difference is the divisor.
Paint verticalGradient(float top, float bottom, Rgba topColour, Rgba bottomColour) {
  return [=](float, float y) { return mix(topColour, bottomColour, (y - top) / (bottom - top)); };
}

Canvas::Canvas(int width, int height, Rgba fill)
    : width_(width), height_(height), pixels_(size_t(width) * height, fill) {}

// Replaces the pixel, alpha included, without blending; positions off the canvas are ignored.
void Canvas::set(int x, int y, Rgba c) {
  if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[size_t(y) * width_ + x] = c;
}

void Canvas::blend(int x, int y, Rgba c, float coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  float sa = c.a / 255.0f * clamp01(coverage);
  // Besides saving work, this keeps oa above zero for the division below.
  if (sa <= 0.0f) return;
  Rgba& d = pixels_[size_t(y) * width_ + x];
  float da = d.a / 255.0f;
  float oa = sa + da * (1 - sa);
  // Each colour is weighted by its share of the final alpha. Over a fully transparent pixel da is
  // 0, so the source colour comes through unchanged; white at alpha 128 over opaque black gives
  // 128.
  auto channel = [&](uint8_t s, uint8_t t) { return toByte((s * sa + t * da * (1 - sa)) / oa); };
  d = Rgba{channel(c.r, d.r), channel(c.g, d.g), channel(c.b, d.b), toByte(oa * 255.0f)};
}

// Works on whole pixels at full coverage, so the edges are hard, unlike those of fill.
void Canvas::fillRect(int x, int y, int w, int h, const Paint& paint) {
  for (int py = std::max(0, y); py < std::min(height_, y + h); ++py)
    for (int px = std::max(0, x); px < std::min(width_, x + w); ++px)
      blend(px, py, paint(px + 0.5f, py + 0.5f));
}

// The box limits the work and also cuts the shape, so it needs to reach half a pixel past the
// shape's edge to keep the soft rim.
void Canvas::fill(const Shape& shape, const Paint& paint, int x, int y, int w, int h) {
  for (int py = std::max(0, y); py < std::min(height_, y + h); ++py) {
    for (int px = std::max(0, x); px < std::min(width_, x + w); ++px) {
      float fx = px + 0.5f, fy = py + 0.5f;
      // A pixel-wide ramp across the edge: coverage of a unit pixel by a
      // locally straight boundary.
      float coverage = clamp01(0.5f - shape(fx, fy));
      // A distance of -0.5 or less gives full coverage, 0 gives half and 0.5 or more gives none.
      if (coverage > 0.0f) blend(px, py, paint(fx, fy), coverage);
    }
  }
}

void Canvas::scaleAlpha(int x, int y, int w, int h, float factor) {
  for (int py = std::max(0, y); py < std::min(height_, y + h); ++py) {
    for (int px = std::max(0, x); px < std::min(width_, x + w); ++px) {
      Rgba& p = pixels_[size_t(py) * width_ + px];
      p.a = toByte(p.a * factor);
    }
  }
}

void Canvas::draw(const Canvas& source, int x, int y) {
  for (int sy = 0; sy < source.height(); ++sy)
    for (int sx = 0; sx < source.width(); ++sx) blend(x + sx, y + sy, source.at(sx, sy));
}

// The result is w x h even where the box leaves this canvas; those pixels stay transparent black.
Canvas Canvas::crop(int x, int y, int w, int h) const {
  Canvas out(w, h);
  for (int py = 0; py < h; ++py)
    for (int px = 0; px < w; ++px)
      if (x + px >= 0 && y + py >= 0 && x + px < width_ && y + py < height_)
        out.set(px, py, at(x + px, y + py));
  return out;
}

bool Canvas::writePng(const std::string& path, bool withAlpha) const {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  struct Rows {
    const Canvas* canvas;
    bool alpha;
  } rows = {this, withAlpha};
  const auto fill = [](const void* context, int y, uint8_t* out) {
    const Rows& image = *static_cast<const Rows*>(context);
    const int channels = image.alpha ? 4 : 3;
    for (int x = 0; x < image.canvas->width(); ++x, out += channels) {
      const Rgba p = image.canvas->at(x, y);
      out[0] = p.r, out[1] = p.g, out[2] = p.b;
      if (image.alpha) out[3] = p.a;
    }
  };
  if (!png_write_rows(file, width_, height_, withAlpha ? 4 : 3, fill, &rows)) {
    std::fclose(file);
    std::remove(path.c_str());
    return false;
  }
  return std::fclose(file) == 0;
}

void drawText(Canvas& canvas, int x, int y, const std::string& text, Rgba colour, int scale) {
  drawPaintedText(canvas, x, y, text, solid(colour), scale);
}

void drawPaintedText(Canvas& canvas, int x, int y, const std::string& text, const Paint& paint, int scale) {
  forEachFontPixel(text, scale, [&](int dx, int dy) {
    for (int sy = 0; sy < scale; ++sy)
      for (int sx = 0; sx < scale; ++sx)
        canvas.blend(x + dx + sx, y + dy + sy, paint(x + dx + scale / 2.0f, y + dy + scale / 2.0f));
  });
}

int textInkWidth(const std::string& text, int scale) {
  // Stays 0 for empty or blank text. At scale 2, ink ending in font column 10 gives 20 + 2 = 22.
  int right = 0;
  forEachFontPixel(text, scale, [&](int dx, int) { right = std::max(right, dx + scale); });
  return right;
}

void drawOutlinedText(Canvas& canvas, int x, int y, const std::string& text, Rgba colour, Rgba edge,
                      int scale) {
  // Eight shifted copies form the rim, and the text must come last to cover them. A translucent
  // edge grows denser where copies overlap, and the rim adds scale pixels on each side of
  // textInkWidth.
  for (int oy = -1; oy <= 1; ++oy)
    for (int ox = -1; ox <= 1; ++ox)
      if (ox || oy) drawText(canvas, x + ox * scale, y + oy * scale, text, edge, scale);
  drawText(canvas, x, y, text, colour, scale);
}

void drawSmallText(Canvas& canvas, int x, int y, const std::string& text, Rgba colour, int scale) {
  int pen = x;
  for (char c : text) {
    const SmallGlyph* g = smallGlyph(c);
    if (!g) continue;
    const int w = smallGlyphWidth(*g);
    for (int row = 0; row < SMALL_TEXT_HEIGHT; ++row)
      for (int column = 0; column < w; ++column)
        if (g->rows[row][column] == '#')
          for (int sy = 0; sy < scale; ++sy)
            for (int sx = 0; sx < scale; ++sx)
              canvas.blend(pen + column * scale + sx, y + row * scale + sy, colour);
    // One blank font pixel follows each glyph: a 3-wide letter at scale 2 advances 8.
    // smallTextWidth must use the same step.
    pen += (w + 1) * scale;
  }
}

int smallTextWidth(const std::string& text, int scale) {
  int width = 0;
  for (char c : text)
    if (const SmallGlyph* g = smallGlyph(c)) width += (smallGlyphWidth(*g) + 1) * scale;
  // Drops the gap after the last glyph: RET at scale 1 is 3 * 4 - 1 = 11.
  return width > 0 ? width - scale : 0;
}

}  // namespace imagegen
