// The 320x240 backgrounds, the splash screen and the default slot thumbnail.
//
// The menus draw their text straight over these pictures, each glyph cell
// taking its background pixels from the picture, in light blue, cyan, green,
// red, yellow and white. So every place where text can stand stays dark and
// calm; the decoration lives in the margins the menus leave free.
#include <cmath>
#include <cstdint>

#include "Artwork.h"

namespace imagegen {
namespace {

// The sunset colours of the console's era, top to bottom.
const Rgba STRIPES[] = {rgb(255, 214, 72), rgb(255, 150, 40), rgb(240, 84, 44), rgb(206, 40, 96),
                        rgb(128, 44, 160)};
constexpr int STRIPE_COUNT = 5;

Rgba stripeAt(float t) {
  t = std::fmin(std::fmax(t, 0.0f), 1.0f) * (STRIPE_COUNT - 1);
  int i = int(t);
  if (i >= STRIPE_COUNT - 1) return STRIPES[STRIPE_COUNT - 1];
  return mix(STRIPES[i], STRIPES[i + 1], t - i);
}

Paint sunsetAcross(float left, float right) {
  return [=](float x, float) { return stripeAt((x - left) / (right - left)); };
}

Paint sunsetDown(float top, float bottom) {
  return [=](float, float y) { return stripeAt((y - top) / (bottom - top)); };
}

// Deterministic noise, so every build draws the same pictures.
uint32_t hash(uint32_t x, uint32_t y) {
  uint32_t h = x * 374761393u + y * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// The shared ground of the menus: a deep blue-violet gradient with faint
// scan lines and darker corners. Kept below a luminance where the red and
// light-blue menu texts still read well.
void backdrop(Canvas& c) {
  const float cx = SCREEN_WIDTH / 2.0f, cy = SCREEN_HEIGHT / 2.0f;
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      float t = float(y) / (SCREEN_HEIGHT - 1);
      Rgba base = mix(rgb(18, 22, 48), rgb(12, 10, 30), t);
      float dx = (x - cx) / cx, dy = (y - cy) / cy;
      float vignette = 1.0f - 0.35f * std::fmin(1.0f, (dx * dx + dy * dy) / 2.0f);
      float scan = (y & 1) ? 0.88f : 1.0f;
      float k = vignette * scan;
      c.set(x, y, rgb(int(base.r * k), int(base.g * k), int(base.b * k)));
    }
  }
}

// A hairline that fades out towards its right end.
void fadingRule(Canvas& c, int x0, int x1, int y, Rgba colour) {
  for (int x = x0; x <= x1; ++x) {
    float t = float(x - x0) / float(x1 - x0);
    c.blend(x, y, colour, 1.0f - t * t);
  }
}

// A round face button with its letter, as on the handheld.
void faceButton(Canvas& c, int x, int y, char letter, Rgba colour) {
  c.fill(circle(x + 4.5f, y + 4.5f, 4.5f), solid(colour), x - 1, y - 1, 12, 12);
  drawSmallText(c, x + 3, y + 2, std::string(1, letter), rgb(16, 16, 32));
}

// A shoulder trigger: a wider pill with its letter.
void shoulderButton(Canvas& c, int x, int y, char letter, Rgba colour) {
  c.fill(roundedBox(x, y, 13, 9, 3), solid(colour), x - 1, y - 1, 16, 12);
  drawSmallText(c, x + 5, y + 2, std::string(1, letter), rgb(16, 16, 32));
}

// The program's name in the bitmap font, lit by the sunset from top to
// bottom, with a dark rim so it stands on any ground.
void logo(Canvas& c, int x, int y, int scale) {
  const std::string name = "KORVAXEON";
  drawText(c, x + scale, y + scale, name, rgb(0, 0, 0, 150), scale);
  for (int oy = -1; oy <= 1; ++oy)
    for (int ox = -1; ox <= 1; ++ox)
      if (ox || oy) drawText(c, x + ox, y + oy, name, rgb(8, 6, 20), scale);
  drawPaintedText(c, x, y, name, sunsetDown(y + 1.0f * scale, y + 8.0f * scale), scale);
}

}  // namespace

Canvas drawMenuBackground() {
  Canvas c(SCREEN_WIDTH, SCREEN_HEIGHT);
  backdrop(c);

  // A coloured pill beside each group of entries (rows 5 to 214, labels at x = 10).
  struct Group {
    int top, bottom;
    Rgba colour;
  };
  const Group groups[] = {
      {5, 24, STRIPES[0]},          {35, 64, STRIPES[1]},           {75, 84, rgb(60, 200, 90)},
      {95, 104, rgb(70, 190, 250)}, {115, 174, rgb(140, 120, 255)}, {175, 194, STRIPES[3]},
      {205, 214, rgb(230, 50, 50)},
  };
  for (const Group& g : groups)
    c.fill(roundedBox(3, g.top + 1, 3, g.bottom - g.top - 1, 1.5f), solid(withAlpha(g.colour, 210)), 2, g.top,
           6, g.bottom - g.top + 2);

  // Rules in the blank rows between the groups (the game's entries run on
  // into the resets' with no blank row between them), kept clear of the slot list
  // (x >= 100, rows 35 to 84) and of the message line at (90, 110).
  const Rgba rule = rgb(92, 104, 190, 110);
  fadingRule(c, 10, 150, 30, rule);
  fadingRule(c, 10, 90, 70, rule);
  fadingRule(c, 10, 150, 90, rule);
  fadingRule(c, 10, 84, 110, rule);
  fadingRule(c, 10, 150, 200, rule);

  // The name, right-aligned under the game title line (which ends at column 299).
  const int logoScale = 2;
  logo(c, 300 - textInkWidth("KORVAXEON", logoScale), 15, logoScale);

  // The frame of the slot thumbnail, 128x89 at (170, 125).
  // It starts below row 120 so the message line (rows 110 to 119) stays dark.
  Shape frame = roundedBox(165.5f, 121.5f, 137, 96, 5);
  c.fill(roundedBox(166.5f, 123.5f, 137, 96, 5), solid(rgb(0, 0, 0, 110)), 164, 121, 142, 100);
  c.fill(frame, verticalGradient(121, 218, rgb(44, 50, 96), rgb(22, 22, 50)), 164, 120, 141, 100);
  c.fill(outline(frame, 1.0f), solid(rgb(110, 124, 220, 200)), 164, 120, 141, 100);
  c.fillRect(169, 124, 130, 91, solid(rgb(4, 4, 12)));
  c.fillRect(170, 125, 128, 89, solid(rgb(0, 0, 0)));

  // The footer: what the buttons do in this menu.
  c.fillRect(0, 222, SCREEN_WIDTH, 18, solid(rgb(0, 0, 0, 90)));
  c.fill(segment(0, 222, SCREEN_WIDTH, 222, 0.5f), sunsetAcross(0, SCREEN_WIDTH), 0, 221, SCREEN_WIDTH, 3);
  const Rgba hint = rgb(130, 140, 200);
  int x = 12;
  const int y = 227;
  faceButton(c, x, y, 'B', rgb(250, 204, 70));
  drawText(c, x + 13, y, "select", hint);
  x += 13 + 36 + 14;
  faceButton(c, x, y, 'Y', rgb(96, 210, 120));
  drawText(c, x + 13, y, "back", hint);
  x += 13 + 24 + 14;
  shoulderButton(c, x, y, 'L', rgb(170, 176, 210));
  drawText(c, x + 17, y, "settings", hint);
  x += 17 + 48 + 14;
  shoulderButton(c, x, y, 'R', rgb(170, 176, 210));
  drawText(c, x + 17, y, "reset", hint);
  return c;
}

Canvas drawHelpBackground() {
  Canvas c(SCREEN_WIDTH, SCREEN_HEIGHT);
  backdrop(c);
  // Text may cover the whole screen here (help pages, the editor), so the
  // only ornament is a faint sunset disc low in the right corner.
  const float cx = 262, cy = 196, r = 70;
  for (int y = int(cy - r); y < SCREEN_HEIGHT; ++y) {
    if ((y / 3) % 2 && y > cy - r / 3) continue;  // the disc's cut stripes
    for (int x = int(cx - r); x < SCREEN_WIDTH; ++x) {
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      float coverage = std::fmin(1.0f, std::fmax(0.0f, r - d + 0.5f));
      Rgba colour = stripeAt((y - (cy - r)) / (1.6f * r));
      c.blend(x, y, withAlpha(colour, 22), coverage);
    }
  }
  // A sunset hairline along the bottom edge, under the descender row only.
  c.fill(
      segment(0, 239.5f, SCREEN_WIDTH, 239.5f, 0.5f),
      [](float x, float) { return withAlpha(stripeAt(x / SCREEN_WIDTH), 150); }, 0, 238, SCREEN_WIDTH, 2);
  return c;
}

Canvas drawSplash() {
  Canvas c(SCREEN_WIDTH, SCREEN_HEIGHT);
  const int horizon = 150, band = 218;

  // Night sky over a glowing horizon, with a fixed field of stars.
  auto sky = [&](float, float y) {
    float t = y / horizon;
    return t < 0.6f ? mix(rgb(6, 6, 22), rgb(30, 14, 60), t / 0.6f)
                    : mix(rgb(30, 14, 60), rgb(120, 34, 96), (t - 0.6f) / 0.4f);
  };
  c.fillRect(0, 0, SCREEN_WIDTH, horizon, sky);
  for (int i = 0; i < 90; ++i) {
    uint32_t h = hash(i, 7);
    int x = int(h % SCREEN_WIDTH), y = int((h >> 9) % (horizon - 20));
    int bright = 90 + int((h >> 20) % 150);
    c.blend(x, y, rgb(255, 255, 255, bright));
    if ((h >> 28) == 0) {  // a few brighter stars with a small cross
      for (int d = -1; d <= 1; d += 2) {
        c.blend(x + d, y, rgb(255, 255, 255, bright / 3));
        c.blend(x, y + d, rgb(255, 255, 255, bright / 3));
      }
    }
  }

  // The sun, sinking: a soft glow around it, its lower half cut by widening
  // gaps through which the sky shows.
  const float sunX = 160, sunY = horizon, sunR = 64;
  auto inGap = [&](float y) {
    for (int k = 0; k < 6; ++k) {
      float top = horizon - 34 + k * 6;
      if (y >= top && y < top + 1 + k / 2) return true;
    }
    return false;
  };
  c.fill(
      circle(sunX, sunY, sunR + 12),
      [&](float x, float y) {
        float d = std::hypot(x - sunX, y - sunY);
        float t = std::fmin(1.0f, std::fmax(0.0f, (d - sunR) / 12.0f));
        return d < sunR ? rgb(0, 0, 0, 0) : rgb(255, 90, 150, int(70 * (1.0f - t) * (1.0f - t)));
      },
      80, 70, 160, 80);
  c.fill(
      circle(sunX, sunY, sunR),
      [&](float, float y) {
        if (inGap(y)) return rgb(0, 0, 0, 0);
        return mix(rgb(255, 228, 96), rgb(240, 60, 130), (y - (sunY - sunR)) / sunR);
      },
      90, 80, 140, 70);

  // The floor: a grid running to the horizon.
  c.fillRect(0, horizon, SCREEN_WIDTH, band - horizon,
             verticalGradient(horizon, band, rgb(40, 10, 56), rgb(10, 4, 22)));
  const Rgba grid = rgb(255, 70, 200);
  for (int k = 1; k < 12; ++k) {
    float y = horizon + (band - horizon) * std::pow(k / 11.0f, 1.8f);
    c.fill(segment(0, y, SCREEN_WIDTH, y, 0.5f), solid(withAlpha(grid, 60 + k * 12)), 0, int(y) - 2,
           SCREEN_WIDTH, 5);
  }
  for (int k = -12; k <= 12; ++k) {
    float x0 = sunX + k * 10.0f, x1 = sunX + k * 60.0f;
    c.fill(
        segment(x0, horizon, x1, band, 0.5f),
        [&](float, float y) { return withAlpha(grid, int(40 + 140 * (y - horizon) / (band - horizon))); }, 0,
        horizon, SCREEN_WIDTH, band - horizon);
  }
  c.fill(segment(0, horizon + 0.5f, SCREEN_WIDTH, horizon + 0.5f, 0.6f), solid(rgb(255, 170, 220)), 0,
         horizon - 2, SCREEN_WIDTH, 5);

  // The name and what it is.
  const int titleScale = 4;
  const int titleX = (SCREEN_WIDTH - textInkWidth("KORVAXEON", titleScale)) / 2;
  drawText(c, titleX + 3, 34 + 3, "KORVAXEON", rgb(0, 0, 0, 140), titleScale);
  for (int oy = -2; oy <= 2; ++oy)
    for (int ox = -2; ox <= 2; ++ox)
      if (ox || oy) drawText(c, titleX + ox, 34 + oy, "KORVAXEON", rgb(10, 6, 30), titleScale);
  drawPaintedText(
      c, titleX, 34, "KORVAXEON",
      [](float, float y) { return mix(rgb(255, 255, 255), rgb(120, 220, 255), (y - 38) / 28); }, titleScale);
  const std::string subtitle = "ATARI 7800 EMULATOR";
  drawOutlinedText(c, (SCREEN_WIDTH - textInkWidth(subtitle)) / 2, 76, subtitle, rgb(255, 214, 150),
                   rgb(10, 6, 30));

  // A light band at the bottom: the program writes its version in black at
  // (140, 224), after the word "version" drawn here.
  c.fillRect(0, band, SCREEN_WIDTH, SCREEN_HEIGHT - band,
             verticalGradient(band, SCREEN_HEIGHT, rgb(236, 232, 244), rgb(206, 202, 222)));
  c.fill(segment(0, band + 0.5f, SCREEN_WIDTH, band + 0.5f, 0.8f), sunsetAcross(0, SCREEN_WIDTH), 0, band - 1,
         SCREEN_WIDTH, 4);
  drawText(c, 140 - 6 * 8, 224, "version", rgb(96, 92, 120));
  return c;
}

Canvas drawThumbnail() {
  Canvas c(THUMB_WIDTH, THUMB_HEIGHT, rgb(14, 14, 28));
  // Dimmed colour bars: the picture a set shows when nothing is playing.
  const Rgba bars[] = {rgb(190, 190, 190), rgb(190, 190, 0), rgb(0, 190, 190), rgb(0, 190, 0),
                       rgb(190, 0, 190),   rgb(190, 0, 0),   rgb(0, 0, 190)};
  const int barTop = 6, barBottom = 52;
  for (int i = 0; i < 7; ++i) {
    int x0 = 6 + i * 116 / 7, x1 = 6 + (i + 1) * 116 / 7;
    c.fillRect(x0, barTop, x1 - x0, barBottom - barTop, solid(withAlpha(bars[i], 90)));
  }
  for (int y = barTop; y < barBottom; y += 2) c.fillRect(6, y, 116, 1, solid(rgb(0, 0, 0, 70)));
  c.fillRect(6, barBottom, 116, 5,
             [](float x, float) { return rgb(40, 40, 60, int(60 + 40 * std::sin(x))); });

  // The caption strip.
  c.fill(roundedBox(6, 60, 116, 22, 4), solid(rgb(6, 6, 14)), 5, 59, 118, 24);
  const std::string caption = "no picture";
  drawText(c, (THUMB_WIDTH - textInkWidth(caption)) / 2, 66, caption, rgb(176, 180, 220));

  c.fill(outline(roundedBox(0.5f, 0.5f, THUMB_WIDTH - 1, THUMB_HEIGHT - 1, 4), 1.0f),
         solid(rgb(90, 100, 170)), 0, 0, THUMB_WIDTH, THUMB_HEIGHT);
  // Corners outside the rounded frame stay dark so the card sits on any ground.
  return c;
}

}  // namespace imagegen
