#include "Slots.h"

// Placeholder until the save slots land.
SaveSlot save_slots[SLOT_COUNT];
std::string game_name = "default";
bool comment_present = false;
void scan_slots(const char*) {}
int save_slot(int) { return 1; }
int load_slot(int) { return 1; }
int delete_slot(int) { return 1; }
bool make_thumbnail(SDL_Surface*, const char*) { return false; }
void take_screenshot() {}
void build_thumbnail_list() {}
bool load_preview_thumbnail(const char*) { return false; }
bool read_png(SDL_Surface*, const char*) { return false; }
bool write_png(SDL_Surface*, const char*) { return false; }
int save_state(const char*) { return 1; }
int load_state(const char*) { return 1; }
void reset_machine() {}
