// The virtual keyboard's skins: for each of the four character sets a
// 150x150 panel of nine keys, the same panel see-through, and the nine lit
// keys the keyboard copies over the panel to show the chosen cell.
//
// Key (column, row) is centred at 32 + 43 column, 32 + 43 row on the panel;
// its lit version is the 64x64 cell at (64 column, 64 row) of the highlight
// picture, copied to 43 column, 43 row, so both share that centre. Each key
// shows its four characters where the handheld has their buttons: X on top,
// Y on the left, B below, A on the right.
#include <string>

#include "Artwork.h"
#include "VkbdCharacters.h"

namespace imagegen {

// clang-format off
const SkinTheme SKIN_THEMES[] = {
    // Night blue, the characters in the colours of the buttons that type them.
    {"default",
     /* panel */  rgb(30, 36, 76), rgb(14, 16, 38), rgb(110, 130, 230),
     /* keys */   rgb(44, 52, 104), rgb(28, 32, 70), rgb(84, 100, 190),
     /* centre */ rgb(56, 50, 112), rgb(34, 30, 78),
     /* X Y B A */ {rgb(120, 176, 255), rgb(110, 226, 140), rgb(255, 222, 96), rgb(255, 120, 120)},
     /* label */  rgb(150, 160, 220),
     /* lit */    rgb(96, 150, 255), rgb(40, 70, 190), rgb(200, 230, 255), rgb(90, 170, 255),
     /* lit X Y B A */ {rgb(255, 255, 255), rgb(220, 255, 224), rgb(255, 246, 200), rgb(255, 224, 224)}},
    // An amber monochrome terminal.
    {"amber",
     /* panel */  rgb(52, 30, 10), rgb(24, 12, 4), rgb(255, 170, 40),
     /* keys */   rgb(74, 42, 12), rgb(44, 24, 6), rgb(200, 120, 30),
     /* centre */ rgb(92, 50, 14), rgb(56, 28, 8),
     /* X Y B A */ {rgb(255, 196, 80), rgb(255, 196, 80), rgb(255, 196, 80), rgb(255, 196, 80)},
     /* label */  rgb(220, 150, 60),
     /* lit */    rgb(255, 176, 48), rgb(190, 96, 10), rgb(255, 236, 170), rgb(255, 150, 30),
     /* lit X Y B A */ {rgb(40, 16, 0), rgb(40, 16, 0), rgb(40, 16, 0), rgb(40, 16, 0)}},
};
// clang-format on
const int SKIN_THEME_COUNT = int(sizeof SKIN_THEMES / sizeof SKIN_THEMES[0]);

namespace {

// The set names. LTRIGGER flips the numbers (set ^ 2), RTRIGGER the shift
// (set ^ 1).
const char* const SET_NAMES[KEY_SETS] = {"abc", "ABC", "123", "#+="};

// Command codes get a short name in the small capitals font; backspace gets
// an arrow and the space key a bracket.
const char* commandLabel(int code) {
  switch (code) {
    case 9: return "<";
    case 10: return "RET";
    case 14: return "TAB";
    case 17: return "CLR";
    case 18: return "TOP";
    case 23: return "LDIF";
    case 24: return "RDIF";
    case 25: return "PAUSE";
    case 26: return "SELECT";
    case 27: return "RESET";
    case ' ': return "_";
    default: return nullptr;
  }
}

// Offsets of the X, Y, B and A characters from a key's centre, per font pixel.
const float SLOT_DX[4] = {0, -1, 0, 1};
const float SLOT_DY[4] = {-1, 0, 1, 0};

// Draws one entry centred at (x, y): a font glyph (caps box 5x7 from row 1)
// or a command name; scale 1 on the panel, 2 on the lit keys.
// Names wider than a character are kept inside the key, between keyLeft and
// keyRight.
void drawEntry(Canvas& c, float x, float y, int code, Rgba colour, Rgba edge, bool outlined, int scale,
               int keyLeft, int keyRight) {
  if (code == 0) return;
  if (const char* label = commandLabel(code)) {
    int w = smallTextWidth(label, scale);
    int left = int(x - w / 2.0f + 0.5f), top = int(y - SMALL_TEXT_HEIGHT * scale / 2.0f + 0.5f);
    if (left < keyLeft) left = keyLeft;
    if (left + w > keyRight) left = keyRight - w;
    if (outlined)
      for (int oy = -1; oy <= 1; ++oy)
        for (int ox = -1; ox <= 1; ++ox)
          if (ox || oy) drawSmallText(c, left + ox, top + oy, label, edge, scale);
    drawSmallText(c, left, top, label, colour, scale);
    return;
  }
  const std::string text(1, char(code));
  int left = int(x - 2.5f * scale + 0.5f), top = int(y - 4.5f * scale + 0.5f);
  if (outlined)
    drawOutlinedText(c, left, top, text, colour, edge, scale);
  else
    drawText(c, left, top, text, colour, scale);
}

float keyCentre(int index) { return 32.0f + 43.0f * index; }

}  // namespace

Canvas drawKeyboardPanel(const SkinTheme& t, int set, bool seeThrough) {
  Canvas c(KEYBOARD_SIZE, KEYBOARD_SIZE);
  // See-through: the game shows through the panel and the keys, while the
  // characters keep a dark rim so they read over any picture.
  const int panelAlpha = seeThrough ? 128 : 240;
  const int keyAlpha = seeThrough ? 150 : 255;

  Shape panel = roundedBox(0.5f, 0.5f, KEYBOARD_SIZE - 1, KEYBOARD_SIZE - 1, 10);
  c.fill(panel,
         verticalGradient(0, KEYBOARD_SIZE, withAlpha(t.panelTop, panelAlpha),
                          withAlpha(t.panelBottom, panelAlpha)),
         0, 0, KEYBOARD_SIZE, KEYBOARD_SIZE);
  c.fill(outline(panel, 1.2f), solid(withAlpha(t.panelEdge, seeThrough ? 170 : 230)), 0, 0, KEYBOARD_SIZE,
         KEYBOARD_SIZE);

  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      const float cx = keyCentre(column), cy = keyCentre(row);
      const bool centre = row == 1 && column == 1;
      const Rgba top = centre ? t.centreTop : t.keyTop, bottom = centre ? t.centreBottom : t.keyBottom;
      Shape key = roundedBox(cx - 20, cy - 20, 40, 40, 7);
      const int bx = int(cx) - 23, by = int(cy) - 23;
      c.fill(roundedBox(cx - 20, cy - 19, 40, 40, 7), solid(rgb(0, 0, 0, seeThrough ? 40 : 90)), bx, by, 48,
             48);
      c.fill(key, verticalGradient(cy - 20, cy + 20, withAlpha(top, keyAlpha), withAlpha(bottom, keyAlpha)),
             bx, by, 48, 48);
      c.fill(outline(key, 1.0f), solid(withAlpha(t.keyEdge, seeThrough ? 160 : 220)), bx, by, 48, 48);
      for (int slot = 0; slot < 4; ++slot)
        drawEntry(c, cx + SLOT_DX[slot] * 12.5f, cy + SLOT_DY[slot] * 12,
                  VKBD_CHARACTERS[set][row][column][slot], t.glyph[slot], rgb(0, 0, 0, 200), seeThrough, 1,
                  int(cx) - 18, int(cx) + 18);
    }
  }

  // Below the keys: the set shown, between the sets the triggers lead to.
  const Rgba edge = rgb(0, 0, 0, 200);
  auto label = [&](int x, int y, const std::string& text, Rgba colour) {
    if (seeThrough)
      drawOutlinedText(c, x, y, text, colour, edge);
    else
      drawText(c, x, y, text, colour);
  };
  auto trigger = [&](int x, char letter, const std::string& target) {
    c.fill(roundedBox(x, 140, 11, 8, 2.5f), solid(withAlpha(t.label, 220)), x - 1, 139, 13, 10);
    drawSmallText(c, x + 4, 141, std::string(1, letter), t.panelBottom);
    label(x + 14, 139, target, t.label);
  };
  const std::string name = SET_NAMES[set];
  const int nameWidth = textInkWidth(name);
  const int nameX = (KEYBOARD_SIZE - nameWidth) / 2;
  c.fill(roundedBox(nameX - 4, 139, nameWidth + 8, 9, 3), solid(withAlpha(t.keyEdge, seeThrough ? 200 : 255)),
         nameX - 5, 138, nameWidth + 10, 11);
  drawText(c, nameX, 138, name, t.panelBottom);
  trigger(12, 'L', SET_NAMES[set ^ 2]);
  trigger(KEYBOARD_SIZE - 12 - 14 - textInkWidth(SET_NAMES[set ^ 1]), 'R', SET_NAMES[set ^ 1]);
  return c;
}

Canvas drawKeyboardHighlights(const SkinTheme& t, int set) {
  Canvas c(3 * KEY_CELL_SIZE, 3 * KEY_CELL_SIZE);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      const int ox = column * KEY_CELL_SIZE, oy = row * KEY_CELL_SIZE;
      const float cx = ox + 32.0f, cy = oy + 32.0f;
      // A soft glow, then the key raised and enlarged over its neighbours.
      for (int ring = 6; ring >= 1; --ring)
        c.fill(roundedBox(cx - 26 - ring, cy - 26 - ring, 52 + 2 * ring, 52 + 2 * ring, 10 + ring),
               solid(withAlpha(t.litGlow, 14)), ox, oy, KEY_CELL_SIZE, KEY_CELL_SIZE);
      Shape key = roundedBox(cx - 27, cy - 27, 54, 54, 10);
      c.fill(roundedBox(cx - 27, cy - 25, 54, 54, 10), solid(rgb(0, 0, 0, 120)), ox, oy, KEY_CELL_SIZE,
             KEY_CELL_SIZE);
      c.fill(key, verticalGradient(cy - 27, cy + 27, t.litTop, t.litBottom), ox, oy, KEY_CELL_SIZE,
             KEY_CELL_SIZE);
      c.fill(roundedBox(cx - 24, cy - 25, 48, 20, 8),
             verticalGradient(cy - 25, cy - 5, rgb(255, 255, 255, 60), rgb(255, 255, 255, 0)), ox, oy,
             KEY_CELL_SIZE, KEY_CELL_SIZE);
      c.fill(outline(key, 1.5f), solid(t.litEdge), ox, oy, KEY_CELL_SIZE, KEY_CELL_SIZE);
      for (int slot = 0; slot < 4; ++slot)
        drawEntry(c, cx + SLOT_DX[slot] * 16, cy + SLOT_DY[slot] * 15,
                  VKBD_CHARACTERS[set][row][column][slot], t.litGlyph[slot], rgb(0, 0, 0, 150), false, 2,
                  int(cx) - 24, int(cx) + 24);
    }
  }
  return c;
}

}  // namespace imagegen
