// FileRequester: the screen through which the player picks any file: a
// cartridge (plain or zipped), or a keyboard mapping, joystick profile, cheat
// list or settings file, with previews of the game's comment and picture.
#pragma once
#include <string>

#include "Directory.h"
#include "Menu.h"

// Rows of the list on the screen.
constexpr int REQUESTER_ROWS = 20;

// Lets the player pick a file of one of the five kinds a player asks for
// (cartridge to settings); true with its path in picked, false when the
// player backed out or the kind is none of those.
bool file_requester_pick(FileKind kind, std::string& picked);

// Picks a keyboard mapping, joystick profile, cheat list or settings file and
// loads it: 1 when loaded, -1 when it failed to load, 0 when the player
// backed out or asked for a cartridge, which is the application's to load.
int file_requester(FileKind kind);

// Runs the screen on directory (a folder path ending with "/"), listing its
// folders and its files of kind. True when a file was picked: picked holds its
// path and directory the folder it was picked in. False when the player backed out.
bool file_browser(FileKind kind, std::string& picked, std::string& directory);

// The screen's drawing and one accepted reading of its buttons.
void file_requester_draw();
MenuStep file_requester_step(const ButtonState& state);

// The highlighted entry, shared by every kind and kept between openings.
extern int requester_cursor;

// The folder the requester of kind opens in next ("./roms/" and the like at first).
std::string file_requester_start_directory(FileKind kind);

// Forgets the start folders and the highlight, as at program start (tests).
void file_requester_reset();
