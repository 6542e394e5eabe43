#include "Cheats.h"

#include "Session.h"

CheatTable& cheat_table() { return session().cheats; }

void cheats_apply() {
  Memory& memory = session().console().memory;
  // Straight into the memory image: a cheat must not trigger a bank switch or
  // a chip register's side effect. Later entries win on a shared address.
  for (const CheatEntry& cheat : cheat_table())
    if (cheat.state == CHEAT_ENABLED) memory.poke(cheat.address, cheat.value);
}

void cheats_clear() {
  for (CheatEntry& cheat : cheat_table()) cheat = CheatEntry{};  // every byte 0: empty
}

int cheats_first_empty() {
  for (int k = 0; k < CHEAT_COUNT; ++k)
    if (cheat_table()[k].state == CHEAT_EMPTY) return k;
  return -1;
}

void cheat_set(int k, uint16_t address, uint8_t value, const char* comment) {
  CheatEntry& cheat = cheat_table()[k];
  cheat = CheatEntry{};
  cheat.state = CHEAT_ENABLED;
  cheat.address = address;
  cheat.value = value;
  for (int i = 0; i < CHEAT_COMMENT_LENGTH && comment[i]; ++i) cheat.comment[i] = comment[i];
}
