#include "Vkbd.h"

#include <SDL/SDL_image.h>
#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Directory.h"
#include "KeyCodes.h"
#include "Screen.h"
#include "Toolkit.h"
#include "VkbdCharacters.h"

std::vector<std::string> vkbd_skins;
int vkbd_skin_index = -1;

namespace {

// The skins are shipped files, under the data folder.
constexpr const char* SKIN_FOLDER = "graphics/";
constexpr const char* DEFAULT_SKIN = "default/";
constexpr int SET_COUNT = VKBD_SETS;  // set = number mode x 2 + shift
constexpr int GRID = VKBD_GRID;       // 3 x 3 cells
constexpr int CELL_STEP = 43;         // highlight offset per column and row on the panel
constexpr uint32_t OTHER_BUTTONS = BUTTON_X | BUTTON_A | BUTTON_B | BUTTON_Y | BUTTON_SELECT | BUTTON_START |
                                   BUTTON_LTRIGGER | BUTTON_RTRIGGER;
constexpr uint32_t TYPING_BUTTONS = BUTTON_X | BUTTON_Y | BUTTON_B | BUTTON_A;
constexpr int DEFAULT_X = SCREEN_WIDTH - VKBD_SIZE;
constexpr int DEFAULT_Y = SCREEN_HEIGHT - VKBD_SIZE;
constexpr int UI_HINT_HEIGHT = 11;  // a text row and a line between it and the panel
constexpr int UI_HINT_WIDTH = 6;    // the menus' font

enum ImageRole { IMAGE_NORMAL = 0, IMAGE_SEE_THROUGH, IMAGE_HIGHLIGHT, IMAGE_ROLES };

// The skin's files per set, in loading order. The skin name ends with "/"
// already, so the paths carry a double slash.
const char* const IMAGE_FILES[SET_COUNT][IMAGE_ROLES] = {
    {"/keys.png", "/keys_t.png", "/keys_s.png"},
    {"/keys_c.png", "/keys_c_t.png", "/keys_s_c.png"},
    {"/nums.png", "/nums_t.png", "/nums_s.png"},
    {"/nums_c.png", "/nums_c_t.png", "/nums_s_c.png"},
};

struct VkbdState {
  SDL_Surface* images[SET_COUNT][IMAGE_ROLES] = {};
  bool loaded = false;
  bool listed = false;  // the skin list is read once per run
  int column = 1;
  int row = 1;
  int numbers = 0;
  int shift = 0;
  uint32_t held = 0;  // buttons other than the d-pad at the previous input
  bool redraw = false;
  // The panel's place on the screen: at the bottom right unless moved.
  int x = DEFAULT_X;
  int y = DEFAULT_Y;
};

VkbdState keyboard;

void free_images() {
  for (auto& set : keyboard.images)
    for (SDL_Surface*& image : set) {
      if (image) SDL_FreeSurface(image);
      image = nullptr;
    }
  keyboard.loaded = false;
}

int choose_default_skin() {
  for (size_t i = 0; i < vkbd_skins.size(); ++i)
    if (strcasecmp(vkbd_skins[i].c_str(), DEFAULT_SKIN) == 0) return static_cast<int>(i);
  return 0;
}

// The direction pair as 0 (first held alone), 2 (second held alone) or 1.
int axis(uint32_t mask, uint32_t first, uint32_t second) {
  const bool a = mask & first;
  const bool b = mask & second;
  return (a && !b) ? 0 : (b && !a) ? 2 : 1;
}

// The keyboard is drawn on the toolkit's screen as it is at the time: it keeps
// no surface of its own that could outlive the screen.
void blit(SDL_Surface* image, SDL_Rect* source, int x, int y) {
  SDL_Surface* target = ui_screen();
  if (!image || !target) return;
  SDL_Rect place = {static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
  SDL_BlitSurface(image, source, target, &place);
}

}  // namespace

bool vkbd_load() {
  if (keyboard.loaded) return true;
  if (!keyboard.listed) {
    vkbd_skins = list_subdirectories(ui_data_file(SKIN_FOLDER), VKBD_MAX_SKINS);
    keyboard.listed = true;
  }
  if (vkbd_skins.empty()) {
    std::fprintf(stderr, "no keyboard skin in %s directory !\n", ui_data_file(SKIN_FOLDER).c_str());
    return false;
  }
  // Also guards a skin index set from outside to a skin that is not there.
  if (vkbd_skin_index < 0 || vkbd_skin_index >= static_cast<int>(vkbd_skins.size()))
    vkbd_skin_index = choose_default_skin();
  const std::string folder = ui_data_file(SKIN_FOLDER) + vkbd_skins[vkbd_skin_index];
  for (int set = 0; set < SET_COUNT; ++set)
    for (int role = 0; role < IMAGE_ROLES; ++role) {
      const std::string file = folder + IMAGE_FILES[set][role];
      SDL_Surface* image = IMG_Load(file.c_str());
      if (!image) {
        free_images();
        std::fprintf(stderr, "can't load the keyboard image %s\n", file.c_str());
        return false;  // no fallback skin
      }
      keyboard.images[set][role] = image;
    }
  keyboard.loaded = true;
  return true;
}

bool vkbd_change_skin() {
  if (keyboard.loaded) free_images();
  return vkbd_load();
}

void vkbd_move(int dx, int dy) {
  keyboard.x = DEFAULT_X + dx;
  keyboard.y = DEFAULT_Y + dy;
}

int vkbd_input(const ButtonState& buttons) {
  const uint32_t mask = buttons.mask;
  const int column = axis(mask, BUTTON_LEFT, BUTTON_RIGHT);
  const int row = axis(mask, BUTTON_UP, BUTTON_DOWN);
  if (column != keyboard.column || row != keyboard.row) keyboard.redraw = true;
  keyboard.column = column;
  keyboard.row = row;

  const uint32_t pressed = mask & OTHER_BUTTONS;
  int result = VKBD_NOTHING;
  // A button types once per press: nothing more until all of them are up.
  if (!keyboard.held) {
    if (pressed & TYPING_BUTTONS) {
      const int index = (pressed & BUTTON_X) ? 0 : (pressed & BUTTON_Y) ? 1 : (pressed & BUTTON_B) ? 2 : 3;
      result = vkbd_table_entry(keyboard.numbers * 2 + keyboard.shift, row, column, index);
    } else if (pressed & BUTTON_LTRIGGER) {
      keyboard.numbers ^= 1;
      keyboard.redraw = true;
    } else if (pressed & BUTTON_RTRIGGER) {
      keyboard.shift ^= 1;
      keyboard.redraw = true;
    } else if (pressed & BUTTON_SELECT) {
      result = VKBD_SELECT;
    } else if (pressed & BUTTON_START) {
      result = VKBD_START;
    }
  }
  keyboard.held = pressed;
  return result;
}

void vkbd_draw(int transparent) {
  const int set = keyboard.numbers * 2 + keyboard.shift;
  keyboard.redraw = false;
  const bool centre = keyboard.column == 1 && keyboard.row == 1;
  blit(keyboard.images[set][(!centre || transparent) ? IMAGE_SEE_THROUGH : IMAGE_NORMAL], nullptr, keyboard.x,
       keyboard.y);
  if (centre && transparent) return;
  SDL_Rect cell = {static_cast<Sint16>(VKBD_CELL_SIZE * keyboard.column),
                   static_cast<Sint16>(VKBD_CELL_SIZE * keyboard.row), VKBD_CELL_SIZE, VKBD_CELL_SIZE};
  blit(keyboard.images[set][IMAGE_HIGHLIGHT], &cell, keyboard.x + CELL_STEP * keyboard.column,
       keyboard.y + CELL_STEP * keyboard.row);
}

void vkbd_draw_hint() {
  const auto key = [](uint32_t button) { return button_play_key_name(button_input(button)); };
  char text[128];
  std::snprintf(text, sizeof text, "%s %s %s %s:type %s:123 %s:Aa %s:close", key(BUTTON_X), key(BUTTON_Y),
                key(BUTTON_B), key(BUTTON_A), key(BUTTON_LTRIGGER), key(BUTTON_RTRIGGER), key(BUTTON_START));
  const int row = UI_HINT_HEIGHT;
  const int y = keyboard.y >= row ? keyboard.y - row : keyboard.y + VKBD_SIZE;
  ui_draw_text_opaque(0, y, ui_fit_text(text, SCREEN_WIDTH / UI_HINT_WIDTH).c_str(), ui_map_rgb(COLOUR_WHITE),
                      ui_map_rgb(COLOUR_BLACK));
}

void vkbd_hold(uint32_t buttons) { keyboard.held = buttons & OTHER_BUTTONS; }

int vkbd_table_entry(int set, int row, int column, int index) {
  if (set < 0 || set >= SET_COUNT || row < 0 || row >= GRID || column < 0 || column >= GRID || index < 0 ||
      index >= VKBD_KEYS)
    return 0;
  return VKBD_CHARACTERS[set][row][column][index];
}

bool vkbd_needs_redraw() { return keyboard.redraw; }

void vkbd_reset() {
  free_images();
  keyboard = VkbdState{};
  vkbd_skins.clear();
  vkbd_skin_index = -1;
}
