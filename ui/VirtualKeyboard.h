// VirtualKeyboard: the quillet on-screen keyboard, nine cells of four characters
// chosen with the d-pad and typed with X, Y, B and A, drawn from a skin.
#pragma once
#include <SDL/SDL.h>

#include <string>
#include <vector>

#include "Buttons.h"

constexpr int QUILLET_SIZE = 150;
constexpr int QUILLET_CELL_SIZE = 64;
constexpr int QUILLET_MAX_SKINS = 128;

// Result codes of quillet_input besides the typed characters.
constexpr int QUILLET_NOTHING = 0;
constexpr int QUILLET_SELECT = 1;
constexpr int QUILLET_START = 2;

int quillet_load();
void quillet_change_skin();
void quillet_set_target(SDL_Surface* target);
void quillet_move(int dx, int dy);
int quillet_input(const ButtonState& buttons);
void quillet_draw(int transparent);

// The skins under "./graphics/" and the current one (the keyboard menu picks it).
extern std::vector<std::string> quillet_skins;
extern int skin_index;

// The typed entry for (set, row, column, index): the table the keyboard reads;
// 0 outside it.
int quillet_table_entry(int set, int row, int column, int index);

// True after the selection, the mode or the shift changed since the last draw.
bool quillet_needs_redraw();

// Frees the skin and forgets the skin list, the choice and the keyboard's
// state, as at program start (tests).
void quillet_reset();
