// Canvas: an RGBA picture in memory with the few drawing operations the
// artwork needs (anti-aliased shapes from distance functions, gradients, the
// bitmap fonts scaled up) and PNG output.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace imagegen {

struct Rgba {
  uint8_t r, g, b, a;
};

constexpr Rgba rgb(int r, int g, int b, int a = 255) {
  return Rgba{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
}

// Linear mix from a (t = 0) to b (t = 1), alpha included.
Rgba mix(Rgba a, Rgba b, float t);
Rgba withAlpha(Rgba c, int alpha);
// Relative luminance (0 to 1) of the colour's red, green and blue.
float luminance(Rgba c);

// The signed distance from a point to a shape's edge, negative inside.
using Shape = std::function<float(float x, float y)>;
// The colour of a shape at a point.
using Paint = std::function<Rgba(float x, float y)>;

Shape roundedBox(float left, float top, float width, float height, float radius);
Shape circle(float cx, float cy, float radius);
Shape segment(float x0, float y0, float x1, float y1, float halfWidth);
// The band of the given width centred on a shape's edge.
Shape outline(Shape shape, float width);

Paint solid(Rgba c);
Paint verticalGradient(float top, float bottom, Rgba topColour, Rgba bottomColour);

class Canvas {
 public:
  Canvas(int width, int height, Rgba fill = rgb(0, 0, 0, 0));

  int width() const { return width_; }
  int height() const { return height_; }
  Rgba at(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }
  void set(int x, int y, Rgba c);
  // Source-over blend of c, scaled by coverage (0 to 1); off-canvas is ignored.
  void blend(int x, int y, Rgba c, float coverage = 1.0f);

  void fillRect(int x, int y, int w, int h, const Paint& paint);
  // Blends the shape over the pixels of the box (x, y, w, h), edges anti-aliased.
  void fill(const Shape& shape, const Paint& paint, int x, int y, int w, int h);
  // Multiplies the alpha of every pixel of the box by factor (0 to 1).
  void scaleAlpha(int x, int y, int w, int h, float factor);
  // Blends another canvas over this one with its top-left corner at (x, y).
  void draw(const Canvas& source, int x, int y);
  // Copies the box (x, y, w, h) into a new canvas.
  Canvas crop(int x, int y, int w, int h) const;

  // RGB PNG when withAlpha is false (alpha is dropped), RGBA otherwise.
  bool writePng(const std::string& path, bool withAlpha) const;

 private:
  int width_;
  int height_;
  std::vector<Rgba> pixels_;
};

// Text in the 6x10 font, each font pixel drawn as a scale x scale block.
void drawText(Canvas& canvas, int x, int y, const std::string& text, Rgba colour, int scale = 1);
// Width of the inked columns of text (no trailing blank column) at a scale.
int textInkWidth(const std::string& text, int scale = 1);
// Text with a one-font-pixel outline all around, for text over busy pictures.
void drawOutlinedText(Canvas& canvas, int x, int y, const std::string& text, Rgba colour, Rgba edge,
                      int scale = 1);
// Text whose colour follows a paint, sampled at each font pixel's centre.
void drawPaintedText(Canvas& canvas, int x, int y, const std::string& text, const Paint& paint, int scale);

// Labels in a 3x5 capitals font (1 pixel between letters) for the keyboard's
// key names; '_' draws the space key's bracket and '<' the backspace arrow.
void drawSmallText(Canvas& canvas, int x, int y, const std::string& text, Rgba colour, int scale = 1);
int smallTextWidth(const std::string& text, int scale = 1);
constexpr int SMALL_TEXT_HEIGHT = 5;

}  // namespace imagegen
