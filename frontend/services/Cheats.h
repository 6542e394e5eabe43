// Cheats: up to ten (address, value) pairs written into memory every frame.
#pragma once
#include <cstdint>

constexpr int CHEAT_COUNT = 10;
constexpr int CHEAT_COMMENT_LENGTH = 24;

enum CheatState : uint8_t { CHEAT_EMPTY = 0, CHEAT_ENABLED = 1, CHEAT_DISABLED = 2 };

struct CheatEntry {
  uint8_t state = CHEAT_EMPTY;  // any other non-zero value behaves as disabled
  uint16_t address = 0;
  uint8_t value = 0;
  char comment[CHEAT_COMMENT_LENGTH + 1] = {};  // always terminated
};

using CheatTable = CheatEntry[CHEAT_COUNT];
// The running session's cheats: a new session starts with none.
CheatTable& cheat_table();

// Writes every enabled cheat into the machine's memory, without bus side effects.
void cheats_apply();
void cheats_clear();

// The index of the first empty entry, or -1 when all ten are in use.
int cheats_first_empty();
// Replaces entry k with an enabled cheat; the comment is cut to 24 characters.
void cheat_set(int k, uint16_t address, uint8_t value, const char* comment);
