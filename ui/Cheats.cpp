#include "Cheats.h"

#include "Memory.h"

CheatEntry cheat_table[CHEAT_COUNT];

void cheats_apply() {
  uint8_t* memory = Memory::base();
  // Straight into the memory image: a cheat must not trigger a bank switch or
  // a chip register's side effect. Later entries win on a shared address.
  for (const CheatEntry& cheat : cheat_table)
    if (cheat.state == CHEAT_ENABLED) memory[cheat.address] = cheat.value;
}

void cheats_clear() {
  for (CheatEntry& cheat : cheat_table) cheat = CheatEntry{};  // every byte 0: empty
}
