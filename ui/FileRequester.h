// FileRequester: the screen through which the player picks any file: a
// cartridge (plain or zipped), or a keyboard mapping, joystick profile, cheat
// list or settings file, with previews of the game's comment and picture.
#pragma once
#include <string>

#include "Directory.h"

// Rows of the list on the screen.
constexpr int REQUESTER_ROWS = 20;

// 1 when a file was picked and loaded, -1 when it was picked but failed to
// load, 0 when the player backed out. Only the five kinds a player asks for
// (cartridge to settings) open the screen; any other gives 0.
int file_requester(FileKind kind);

// Runs the screen on directory (a folder path ending with "/"), listing its
// folders and its files of kind. 1 when a file was picked: picked holds its
// path and directory the folder it was picked in. 0 when the player backed out.
int file_browser(FileKind kind, std::string& picked, std::string& directory);

// The highlighted entry, shared by every kind and kept between openings.
extern int requester_cursor;

// The folder the requester of kind opens in next ("./roms/" and the like at first).
std::string file_requester_start_directory(FileKind kind);

// Forgets the start folders and the highlight, as at program start (tests).
void file_requester_reset();
