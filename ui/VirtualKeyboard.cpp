/*
 * Turns button states into typed characters and draws the matching key panel from the current
 * skin. One static state holds the skin's images, the selected cell, the number and shift modes
 * and the position. quillet_load and quillet_set_target must come before drawing; then
 * quillet_input updates the state and raises the redraw flag, and quillet_draw paints from that
 * state and lowers it. The same set number picks both the images and the character table, so
 * picture and typed result agree.
 */
#include "VirtualKeyboard.h"

#include <SDL/SDL_image.h>
#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Directory.h"
#include "QuilletCharacters.h"

std::vector<std::string> quillet_skins;
// -1 means no choice yet; quillet_load replaces it with a valid index.
int skin_index = -1;

namespace {

constexpr const char* SKIN_FOLDER = "./graphics/";
constexpr const char* DEFAULT_SKIN = "default/";
constexpr int SET_COUNT = QUILLET_SETS;  // set = number mode x 2 + shift
constexpr int GRID = QUILLET_GRID;       // 3 x 3 cells
// Three cells of 64 overlap on the panel: the last starts at 2 x 43 = 86 and ends at 86 + 64 =
// 150, the panel's size.
constexpr int CELL_STEP = 43;    // highlight offset per column and row on the panel
constexpr uint32_t OTHER_BUTTONS = BUTTON_X | BUTTON_A | BUTTON_B | BUTTON_Y | BUTTON_SELECT | BUTTON_START |
                                   BUTTON_LTRIGGER | BUTTON_RTRIGGER;
constexpr uint32_t TYPING_BUTTONS = BUTTON_X | BUTTON_Y | BUTTON_B | BUTTON_A;

enum ImageRole { IMAGE_NORMAL = 0, IMAGE_SEE_THROUGH, IMAGE_HIGHLIGHT, IMAGE_ROLES };

// The skin's files per set, in loading order. The skin name ends with "/"
// already, so the paths carry a double slash.
const char* const IMAGE_FILES[SET_COUNT][IMAGE_ROLES] = {
    {"/keys.png", "/keys_t.png", "/keys_s.png"},
    {"/keys_c.png", "/keys_c_t.png", "/keys_s_c.png"},
    {"/nums.png", "/nums_t.png", "/nums_s.png"},
    {"/nums_c.png", "/nums_c_t.png", "/nums_s_c.png"},
};

struct QuilletState {
  SDL_Surface* images[SET_COUNT][IMAGE_ROLES] = {};
  bool loaded = false;
  bool listed = false;  // the skin list is read once per run
  // Column and row 1 are the centre cell, selected while no direction is held.
  int column = 1;
  int row = 1;
  int numbers = 0;
  int shift = 0;
  uint32_t held = 0;  // buttons other than the d-pad at the previous input
  bool redraw = false;
  SDL_Surface* target = nullptr;
  int defaultX = 0;
  int defaultY = 0;
  int x = 0;
  int y = 0;
};

QuilletState quillet;

// Skips empty entries, so it also cleans up after a load that stopped halfway.
void free_images() {
  for (auto& set : quillet.images)
    for (SDL_Surface*& image : set) {
      if (image) SDL_FreeSurface(image);
      image = nullptr;
    }
  quillet.loaded = false;
}

// Falls back to the first skin, which needs a list that is not empty; quillet_load ends the
// program before this if it is.
int choose_default_skin() {
  for (size_t i = 0; i < quillet_skins.size(); ++i)
    if (strcasecmp(quillet_skins[i].c_str(), DEFAULT_SKIN) == 0) return static_cast<int>(i);
  return 0;
}

// The direction pair as 0 (first held alone), 2 (second held alone) or 1.
int axis(uint32_t mask, uint32_t first, uint32_t second) {
  const bool a = mask & first;
  const bool b = mask & second;
  // Opposite directions held together cancel out to the middle.
  return (a && !b) ? 0 : (b && !a) ? 2 : 1;
}

void blit(SDL_Surface* image, SDL_Rect* source, int x, int y) {
  if (!image || !quillet.target) return;
  SDL_Rect place = {static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
  SDL_BlitSurface(image, source, quillet.target, &place);
}

}  // namespace

int quillet_load() {
  // A changed skin_index has no effect while a skin is loaded; quillet_change_skin frees the old
  // images first to get past this test.
  if (quillet.loaded) return 1;
  if (!quillet.listed) {
    quillet_skins = list_subdirectories(SKIN_FOLDER, QUILLET_MAX_SKINS);
    quillet.listed = true;
    if (quillet_skins.empty()) {
      std::fprintf(stderr, "no keyboard skin in %s directory !\n", SKIN_FOLDER);
      std::exit(1);
    }
  }
  // Also guards a skin index set from outside to a skin that is not there.
  if (skin_index < 0 || skin_index >= static_cast<int>(quillet_skins.size()))
    skin_index = choose_default_skin();
  const std::string folder = std::string(SKIN_FOLDER) + quillet_skins[skin_index];
  for (int set = 0; set < SET_COUNT; ++set)
    for (int role = 0; role < IMAGE_ROLES; ++role) {
      SDL_Surface* image = IMG_Load((folder + IMAGE_FILES[set][role]).c_str());
      if (!image) {
        free_images();
        std::exit(1);  // no fallback skin
      }
      quillet.images[set][role] = image;
    }
  quillet.loaded = true;
  return 1;
}

void quillet_change_skin() {
  if (quillet.loaded) free_images();
  quillet_load();
}

void quillet_set_target(SDL_Surface* target) {
  quillet.target = target;
  // Puts the panel in the bottom right corner: on a 320 x 240 target that is (170, 90). Any
  // earlier quillet_move offset is dropped.
  quillet.defaultX = target ? target->w - QUILLET_SIZE : 0;
  quillet.defaultY = target ? target->h - QUILLET_SIZE : 0;
  quillet.x = quillet.defaultX;
  quillet.y = quillet.defaultY;
}

void quillet_move(int dx, int dy) {
  // The offset counts from the default corner, not the current place, so repeated calls do not add
  // up and (0, 0) returns the panel home.
  quillet.x = quillet.defaultX + dx;
  quillet.y = quillet.defaultY + dy;
}

int quillet_input(const ButtonState& buttons) {
  const uint32_t mask = buttons.mask;
  const int column = axis(mask, BUTTON_LEFT, BUTTON_RIGHT);
  const int row = axis(mask, BUTTON_UP, BUTTON_DOWN);
  // Directions act on every call, even while a typing button is held; only the other buttons wait
  // for release.
  if (column != quillet.column || row != quillet.row) quillet.redraw = true;
  quillet.column = column;
  quillet.row = row;

  const uint32_t pressed = mask & OTHER_BUTTONS;
  int result = QUILLET_NOTHING;
  // A button types once per press: nothing more until all of them are up.
  if (!quillet.held) {
    if (pressed & TYPING_BUTTONS) {
      // With several typing buttons down at once, X wins over Y, Y over B, and B over A; the rest
      // are ignored.
      const int index = (pressed & BUTTON_X) ? 0 : (pressed & BUTTON_Y) ? 1 : (pressed & BUTTON_B) ? 2 : 3;
      result = quillet_table_entry(quillet.numbers * 2 + quillet.shift, row, column, index);
    } else if (pressed & BUTTON_LTRIGGER) {
      // The triggers latch: one press switches the mode on, the next switches it off. Numbers on
      // with shift off gives set 2.
      quillet.numbers ^= 1;
      quillet.redraw = true;
    } else if (pressed & BUTTON_RTRIGGER) {
      quillet.shift ^= 1;
      quillet.redraw = true;
    } else if (pressed & BUTTON_SELECT) {
      result = QUILLET_SELECT;
    } else if (pressed & BUTTON_START) {
      result = QUILLET_START;
    }
  }
  // Stored even when the press was ignored. If Y joins a held X, nothing more is typed until a
  // call sees both released.
  quillet.held = pressed;
  return result;
}

void quillet_draw(int transparent) {
  const int set = quillet.numbers * 2 + quillet.shift;
  quillet.redraw = false;
  // The centre cell with an opaque request uses the solid panel and a highlight; with a
  // transparent one, only the see-through panel. Other cells use the see-through panel plus a
  // highlight.
  const bool centre = quillet.column == 1 && quillet.row == 1;
  blit(quillet.images[set][(!centre || transparent) ? IMAGE_SEE_THROUGH : IMAGE_NORMAL], nullptr, quillet.x,
       quillet.y);
  if (centre && transparent) return;
  // The highlight sheet is cut in steps of 64 but placed in steps of 43: column 2 is read from x =
  // 128 and drawn 86 pixels into the panel.
  SDL_Rect cell = {static_cast<Sint16>(QUILLET_CELL_SIZE * quillet.column),
                   static_cast<Sint16>(QUILLET_CELL_SIZE * quillet.row), QUILLET_CELL_SIZE,
                   QUILLET_CELL_SIZE};
  blit(quillet.images[set][IMAGE_HIGHLIGHT], &cell, quillet.x + CELL_STEP * quillet.column,
       quillet.y + CELL_STEP * quillet.row);
}

int quillet_table_entry(int set, int row, int column, int index) {
  if (set < 0 || set >= SET_COUNT || row < 0 || row >= GRID || column < 0 || column >= GRID || index < 0 ||
      index >= QUILLET_KEYS)
    return 0;
  return QUILLET_CHARACTERS[set][row][column][index];
}

bool quillet_needs_redraw() { return quillet.redraw; }

void quillet_reset() {
  // The images must go before the state is overwritten, or their pointers would be lost. The
  // target is cleared too, so quillet_set_target is needed again before drawing.
  free_images();
  quillet = QuilletState{};
  quillet_skins.clear();
  skin_index = -1;
}
