// CheatMenu: a snapshot of the machine's memory, a search for bytes that went
// from one value to another, and the ten cheats of the cheat table.
#pragma once

int cheat_menu();
void cheat_menu_draw();
void cheat_scan();
int cheat_import(int entry);
