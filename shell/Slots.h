// Slots: the current game's name, its five save slots with their thumbnails,
// screenshots, and the PNG reading and writing they use.
#pragma once
#include <SDL/SDL.h>

#include <string>

constexpr int SLOT_COUNT = 5;
constexpr int THUMBNAIL_WIDTH = 128;
constexpr int THUMBNAIL_HEIGHT = 89;
constexpr size_t GAME_NAME_MAX = 255;

struct SaveSlot {
  SDL_Surface* thumbnail = nullptr;  // 128x89 in the screen's format
  bool used = false;                 // the state file exists
  bool thumbnail_present = false;    // the thumbnail holds the slot's picture
};

extern SaveSlot save_slots[SLOT_COUNT];
extern std::string game_name;
extern bool comment_present;

void scan_slots(const char* fileName);
int save_slot(int n);
int load_slot(int n);
int delete_slot(int n);

bool make_thumbnail(SDL_Surface* image, const char* fileName);
void take_screenshot();
void build_thumbnail_list();
bool load_preview_thumbnail(const char* fileName);

bool read_png(SDL_Surface* image, const char* fileName);
bool write_png(SDL_Surface* image, const char* fileName);

// The state-file wrappers of the menus and hotkeys: 0 on success, 1 on failure.
int save_state(const char* fileName);
int load_state(const char* fileName);
void reset_machine();
