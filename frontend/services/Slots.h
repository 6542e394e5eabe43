// Slots: the current game's name, its five save slots with their thumbnails,
// screenshots, and the PNG reading and writing they use.
#pragma once
#include <SDL/SDL.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

constexpr int SLOT_COUNT = 5;
constexpr int THUMBNAIL_WIDTH = 128;
constexpr int THUMBNAIL_HEIGHT = 89;
constexpr size_t GAME_NAME_MAX = 255;
// A game's screenshots are numbered on from its highest one in the folder; a
// number this large is taken for no screenshot of ours.
constexpr int32_t SCREENSHOT_NUMBER_LIMIT = 1000000000;

struct SaveSlot {
  SDL_Surface* thumbnail = nullptr;  // 128x89 in the screen's format; null before slots_make_surfaces
  bool used = false;                 // the state file exists
  bool thumbnail_present = false;    // the thumbnail holds the slot's picture
  time_t saved = 0;                  // when the state file was last written (its time), while used
};

// One game of the save folder and the picture that stands for it.
struct ThumbnailEntry {
  std::string game;
  std::string file;  // name inside the save folder
};

// The frames drawn between a screenshot asked for and its taking (the
// session counts them down): the menu that asked is out of the picture.
constexpr int32_t SCREENSHOT_DELAY_FRAMES = 10;

void scan_slots(const char* file_name);
// True when done; a failed save leaves the slot's old state in place.
bool save_slot(int n);
bool load_slot(int n);
bool delete_slot(int n);

bool make_thumbnail(SDL_Surface* image, const char* file_name);
// The console's picture (ConsolePicture: the runner's --png of the frame, with
// nothing drawn over it) into scr/GAME_N.png, N one above the game's highest
// there; true when written.
bool take_screenshot();
// The number the game's next screenshot will take, from the screenshot folder
// (start-up, and each game's slots scanned).
void screenshots_continue_numbering();
void build_thumbnail_list();
bool load_preview_thumbnail(const char* file_name);

bool read_png(SDL_Surface* image, const char* file_name);
bool write_png(SDL_Surface* image, const char* file_name);

// The state-file wrappers of the menus and hotkeys: true on success.
// A save replaces the old file only once the new one is complete.
bool save_state(const char* file_name);
bool load_state(const char* file_name);
void reset_machine();

// A game's name as games are matched: letters A to Z taken as small ones.
std::string game_key(const std::string& game);
// The game name a cartridge file name (without its extension) stands for.
std::string game_name_for(const char* file_name);
// The five slot thumbnails and the requester's preview, made in the screen's
// format once the screen is open.
void slots_make_surfaces();
// The picture load_preview_thumbnail fills.
SDL_Surface* slots_preview_image();
// The capture and preview surfaces used instead of the screen's capture and
// the slots' own preview (tests); null puts those back.
void slots_use_surfaces(SDL_Surface* capture, SDL_Surface* preview);
