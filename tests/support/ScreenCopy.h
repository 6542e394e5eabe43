// Copies of the screen's pixels for the front end's tests: taken at a
// message's pause, compared after the screen has moved on.
#pragma once
#include <SDL/SDL.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Toolkit.h"

namespace test {

using Pixels = std::vector<uint16_t>;

inline Pixels copyScreen() {
  SDL_Surface* screen = ui_screen();
  Pixels pixels(size_t(SCREEN_WIDTH) * SCREEN_HEIGHT);
  for (int y = 0; y < SCREEN_HEIGHT; ++y)
    std::memcpy(&pixels[size_t(y) * SCREEN_WIDTH], static_cast<uint8_t*>(screen->pixels) + y * screen->pitch,
                SCREEN_WIDTH * 2);
  return pixels;
}

inline void restoreScreen(const Pixels& pixels) {
  SDL_Surface* screen = ui_screen();
  for (int y = 0; y < SCREEN_HEIGHT; ++y)
    std::memcpy(static_cast<uint8_t*>(screen->pixels) + y * screen->pitch, &pixels[size_t(y) * SCREEN_WIDTH],
                SCREEN_WIDTH * 2);
}

// Whether the picture shows exactly this text at (x, y) in the colour: drawing
// the same text again over it changes no pixel of its cells.
inline bool showsTextOver(const Pixels& picture, int x, int y, const char* text, UiColour colour) {
  const Pixels saved = copyScreen();
  restoreScreen(picture);
  ui_draw_text(x, y, text, ui_map_rgb(colour));
  const Pixels redrawn = copyScreen();
  restoreScreen(saved);
  return picture == redrawn;
}

}  // namespace test
