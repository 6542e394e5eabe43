// Vkbd: the virtual keyboard on the screen, nine cells of four characters
// chosen with the d-pad and typed with X, Y, B and A, drawn from a skin.
#pragma once
#include <SDL/SDL.h>

#include <string>
#include <vector>

#include "Buttons.h"

constexpr int VKBD_SIZE = 150;
constexpr int VKBD_CELL_SIZE = 64;
constexpr int VKBD_MAX_SKINS = 128;

// Result codes of vkbd_input besides the typed characters.
constexpr int VKBD_NOTHING = 0;
constexpr int VKBD_SELECT = 1;
constexpr int VKBD_START = 2;

// False, with the reason on standard error, when no skin can be loaded: the
// program cannot go on without its keyboard.
bool vkbd_load();
bool vkbd_change_skin();
// The panel's place as an offset from the bottom right corner of the screen.
void vkbd_move(int dx, int dy);
int vkbd_input(const ButtonState& buttons);
// Draws the panel on the toolkit's screen (ui_screen()).
void vkbd_draw(int transparent);
// One line of the keys that work it, across the screen just over the panel
// (under it when the panel is at the top), on black: for play, where nothing
// else tells how.
void vkbd_draw_hint();
// The buttons held now are taken as held, not as presses of the keyboard's
// own: the press that opened it neither types nor closes it.
void vkbd_hold(uint32_t buttons);

// The skins under "./graphics/" and the current one (the keyboard menu picks it).
extern std::vector<std::string> vkbd_skins;
extern int vkbd_skin_index;

// The typed entry for (set, row, column, index): the table the keyboard reads;
// 0 outside it.
int vkbd_table_entry(int set, int row, int column, int index);

// True after the selection, the mode or the shift changed since the last draw.
bool vkbd_needs_redraw();

// Frees the skin and forgets the skin list, the choice and the keyboard's
// state, as at program start (tests).
void vkbd_reset();
