// The program's 48x48 icon, which desktops show in their menus beside the
// name from the installed .desktop file: the splash's sinking sun, striped,
// on a dark rounded tile, with a joystick's stick and red ball before it. It
// must read at 16x16 too, so it keeps to a few large shapes.
#include <cmath>

#include "Artwork.h"

namespace imagegen {

Canvas drawIcon() {
  constexpr float S = ICON_SIZE;
  Canvas c(ICON_SIZE, ICON_SIZE);
  // The tile: night sky down to the horizon's glow, a light edge.
  c.fill(roundedBox(1, 1, S - 2, S - 2, 8), verticalGradient(1, S - 2, rgb(10, 10, 34), rgb(96, 30, 92)), 0,
         0, ICON_SIZE, ICON_SIZE);
  // The sun, its lower half cut by gaps that widen towards the horizon.
  const float horizon = 30, sunX = S / 2, sunR = 15;
  const Rgba top = rgb(255, 214, 72), bottom = rgb(240, 84, 44);
  for (int y = 0; y < ICON_SIZE; ++y) {
    const float py = y + 0.5f;
    if (py > horizon) break;
    const bool gap = py > horizon - 12 && int(py) % 4 >= 3 - int((py - horizon + 12) / 5);
    if (gap) continue;
    const Rgba colour = mix(top, bottom, (py - (horizon - 2 * sunR)) / (2 * sunR));
    c.fill(circle(sunX, horizon, sunR), solid(colour), 0, y, ICON_SIZE, 1);
  }
  // The ground line, then the joystick: its base, its stick and its ball.
  c.fillRect(5, int(horizon), ICON_SIZE - 10, 1, solid(rgb(255, 150, 40)));
  c.fill(roundedBox(12, 36, 24, 7, 3), solid(rgb(24, 24, 30)), 10, 34, 28, 11);
  c.fill(outline(roundedBox(12, 36, 24, 7, 3), 1), solid(rgb(150, 150, 170)), 10, 34, 28, 11);
  c.fill(segment(24, 37, 30, 22, 1.6f), solid(rgb(40, 40, 48)), 20, 16, 14, 24);
  c.fill(circle(30.5f, 20.5f, 4.5f), solid(rgb(220, 36, 40)), 24, 14, 14, 14);
  c.fill(circle(29.3f, 19.2f, 1.4f), solid(rgb(255, 180, 170)), 26, 16, 6, 6);
  // The edge last, over everything, so that the tile stands on any desktop.
  c.fill(outline(roundedBox(1, 1, S - 2, S - 2, 8), 1.2f), solid(rgb(170, 150, 230)), 0, 0, ICON_SIZE,
         ICON_SIZE);
  return c;
}

}  // namespace imagegen
