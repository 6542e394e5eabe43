#include "Cheats.h"

// Placeholder until the cheat engine lands.
CheatEntry cheat_table[CHEAT_COUNT];
void cheats_apply() {}
void cheats_clear() {}
