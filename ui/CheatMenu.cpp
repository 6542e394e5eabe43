#include "CheatMenu.h"

// Placeholder until the cheat menu lands.
int cheat_menu() { return 1; }
void cheat_menu_draw() {}
void cheat_scan() {}
int cheat_import(int) { return 0; }
