// FileRequester: the screen through which the player picks any file: a
// cartridge (plain or zipped), or a keyboard mapping, joystick profile, cheat
// list or settings file, with previews of the game's comment and picture.
#pragma once
#include <string>

#include "Directory.h"
#include "Menu.h"

// Rows of the list on the screen.
constexpr int REQUESTER_ROWS = 20;

// Opens the requester over the open screens (the one loop steps it) for the
// player to pick a file of one of the five kinds a player asks for; false
// when the kind is none of those or no screen can open. The screen under it
// takes the pick with file_requester_take_pick once it has closed.
bool file_requester_open_pick(FileKind kind);
// The picked file's path, once: true when the last requester closed on a pick.
bool file_requester_take_pick(std::string& picked);
// Opens it for a keyboard mapping, joystick profile, cheat list or settings
// file, which is loaded as the requester closes; false for a cartridge (the
// application's to load) or when no screen can open.
bool file_requester_open_load(FileKind kind);
// What the last requester opened to load did: 1 loaded, -1 failed to load, 0
// nothing picked or not opened.
int file_requester_load_result();

// Opens the screen on directory (a folder path ending with "/"), listing its
// folders and its files of kind, with no wait for the buttons to be let go;
// false when no screen can open. Once it has closed, file_requester_take_pick
// has the file picked, and directory the folder it was picked in.
bool file_browser_open(FileKind kind, std::string& directory);

// The screen's drawing and one accepted reading of its buttons.
void file_requester_draw();
MenuStep file_requester_step(const ButtonState& state);

// The highlighted entry, shared by every kind and kept between openings.
extern int requester_cursor;

// The folder the requester of kind opens in next ("./roms/" and the like at first).
std::string file_requester_start_directory(FileKind kind);

// Forgets the start folders and the highlight, as at program start (tests).
void file_requester_reset();
