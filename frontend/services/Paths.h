// Paths: where the program's files are. The player's own files (games, saves,
// screenshots, profiles, cheats, comments, the SaveKey's and the High Score
// Cartridge's memories, the player's boot and High Score ROMs) live in the
// user folder; the files the program ships (the default cartridge, the
// cartridge database, the help text, the images and the keyboard skins) are
// read from the data folder. Every reader and writer of a file takes its
// folder from here.
//
// On the desktop the user folder is $XDG_DATA_HOME/korvaxeon (by default
// ~/.local/share/korvaxeon) and the data folder is found beside the program;
// the handheld keeps both in its working directory, ".", as the tests do.
#pragma once
#include <string>

#include "SaveDeviceFiles.h"

// The player's folders inside the user folder, made with it.
constexpr int USER_SUBFOLDER_COUNT = 8;
extern const char* const USER_SUBFOLDERS[USER_SUBFOLDER_COUNT];

// The two folders a session works in and the files that keep its console's
// save memories there (the session keeps them: a new one starts in ".").
struct FolderPaths {
  std::string user = ".";
  std::string data = ".";
  SaveDeviceFiles save_files;
};

const std::string& user_folder();
const std::string& data_folder();
// "<folder>/<name>".
std::string user_file(const std::string& name);
std::string data_file(const std::string& name);

// Points the program at its two folders; the core's own files (the database,
// the SaveKey's memory, the High Score Cartridge's files) follow them.
void paths_set(const std::string& user, const std::string& data);

// The files that keep the front end console's SaveKey and High Score
// Cartridge memories: "savekey.eep", "hiscore.rom" and "hiscore.nvr" in the
// user folder, as paths_set points them.
SaveDeviceFiles& save_device_files();

// The desktop's user folder: $XDG_DATA_HOME/korvaxeon when that is an
// absolute path, else $HOME/.local/share/korvaxeon; empty when neither is set.
std::string paths_default_user_folder();

// The data folder of the program started as program_path: the installed one
// (share/korvaxeon beside bin/), else the build tree's staged one, looked for
// beside the program's real file and then beside program_path; last the
// folder the installation was built for. Empty when none holds the default
// cartridge.
std::string paths_find_data_folder(const std::string& program_path);

// Makes the user folder, with any missing parent, and the player's folders
// in it. False, with the reason, when one cannot be made.
bool paths_make_user_folder(std::string& error);
