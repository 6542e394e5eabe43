// CheatMenu: a snapshot of the machine's memory, a search for bytes that went
// from one value to another, and the ten cheats of the cheat table.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "FileRequester.h"
#include "Menu.h"

constexpr int CHEAT_MENU_ITEM_COUNT = 15;
constexpr int CHEAT_MATCH_STORED = 10;  // addresses kept of a search
constexpr int CHEAT_IMPORT_MAX_LINES = 8192;
constexpr int CHEAT_IMPORT_LINE_MAX = 255;  // characters kept of a list line; the rest is dropped

// The search and the menu's place, kept for the whole run.
struct CheatMenuState {
  uint8_t* ram_snapshot = nullptr;  // the 64 KB copy, taken on the first opening; never freed
  uint8_t scan_old = 3;             // the byte's value in the snapshot
  uint8_t scan_new = 3;             // its value now
  uint8_t poke_value = 3;           // the value "Add Cheat" gives a new cheat
  int match_count = 0;              // over all 65536 addresses
  int stored_matches = 0;           // how many of match_addresses are filled
  uint16_t match_addresses[CHEAT_MATCH_STORED] = {};  // the first matches, increasing
  int cheat_menu_item = 11;                           // "Load cheat"
  int cheat_cursor = 0;
};
extern CheatMenuState cheat_menu_state;

// The lines of the cheat list file, read on the first import of the run.
struct CheatImportList {
  bool loaded = false;
  std::vector<std::string> lines;
  int cursor = 0;
  int top = 0;  // the first visible line
};
extern CheatImportList cheat_import_list;

// Opens the screen over the open ones (the one loop steps it); false when
// it could not be opened.
bool cheat_menu_open();
// One accepted reading of the menu's buttons.
MenuStep cheat_menu_step(const ButtonState& state);
// Draws the whole menu, without presenting it.
void cheat_menu_draw();
// Recomputes the matches; none while there is no snapshot.
void cheat_scan();
// Opens the cheat list over the menu for the player to pick a line into entry.
bool cheat_import_open(int entry);
// True when the last import list closed on a line imported into its entry,
// false when the player left it.
bool cheat_import_imported();
// One accepted reading of the import list's buttons.
MenuStep cheat_import_step(const ButtonState& state);

// Test hook: the snapshot's allocation, to show a machine out of memory.
struct CheatMenuHooks {
  uint8_t* (*allocate_snapshot)();  // 65536 bytes from new[], or nullptr: no memory
};
void cheat_menu_set_hooks(const CheatMenuHooks* hooks);  // nullptr restores the real ones
// Returns the search, the menu's place and the import list to their state at
// program start, freeing the snapshot (tests only).
void cheat_menu_reset_state();
