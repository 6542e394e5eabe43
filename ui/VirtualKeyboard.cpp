#include "VirtualKeyboard.h"

// Placeholder until the virtual keyboard lands.
std::vector<std::string> quillet_skins;
int skin_index = -1;
int quillet_load() { return 1; }
void quillet_change_skin() {}
void quillet_set_target(SDL_Surface*) {}
void quillet_move(int, int) {}
int quillet_input(const ButtonState&) { return 0; }
void quillet_draw(int) {}
int quillet_table_entry(int, int, int, int) { return 0; }
