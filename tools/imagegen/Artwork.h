// Artwork: every picture the program loads from its working directory, drawn
// by code: the menu and help backgrounds, the splash screen, the default slot
// thumbnail, the virtual keyboard's skins and the desktop icon.
#pragma once
#include <string>
#include <vector>

#include "Canvas.h"

namespace imagegen {

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 240;
constexpr int THUMB_WIDTH = 128;
constexpr int THUMB_HEIGHT = 89;
constexpr int KEYBOARD_SIZE = 150;
constexpr int KEY_CELL_SIZE = 64;
constexpr int ICON_SIZE = 48;

Canvas drawMenuBackground();
Canvas drawHelpBackground();
Canvas drawSplash();
Canvas drawThumbnail();
// The program's icon for desktop menus, ICON_SIZE square, with alpha.
Canvas drawIcon();

// The colours of one keyboard skin.
struct SkinTheme {
  const char* folder;  // under "graphics/"
  Rgba panelTop, panelBottom, panelEdge;
  Rgba keyTop, keyBottom, keyEdge;
  Rgba centreTop, centreBottom;  // the cell chosen with no direction held
  Rgba glyph[4];                 // the X, Y, B and A characters
  Rgba label;                    // set names and trigger hints
  Rgba litTop, litBottom, litEdge, litGlow;
  Rgba litGlyph[4];
};

extern const SkinTheme SKIN_THEMES[];
extern const int SKIN_THEME_COUNT;

// Character sets in the keyboard's order: letters, shifted letters, numbers,
// shifted numbers.
constexpr int KEY_SETS = 4;

// The whole 150x150 panel of a set; seeThrough lets the game show through.
Canvas drawKeyboardPanel(const SkinTheme& theme, int set, bool seeThrough);
// The nine lit cells of a set, 64x64 each, cell (column, row) at (64 column, 64 row).
Canvas drawKeyboardHighlights(const SkinTheme& theme, int set);

// Writes every picture into the working directory home (creating the skin
// folders). On failure names the file in error and returns false.
bool writeHome(const std::string& home, std::string& error);

}  // namespace imagegen
