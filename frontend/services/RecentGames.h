// RecentGames: the games the player loaded last, newest first, so that the
// main menu offers them again, across restarts. They are kept in the user
// folder's "recent.txt", one full path a line; the file is replaced whole, so
// a crash while writing leaves the old list.
#pragma once
#include <string>
#include <vector>

constexpr size_t RECENT_GAMES_MAX = 10;
constexpr const char RECENT_GAMES_FILE[] = "recent.txt";

// The list, newest first: at most ten, each path once, without the files
// that are no longer there (a game moved or deleted since).
std::vector<std::string> recent_games();

// Puts the game at the head of the list (a game loaded again moves up) and
// writes the list. The path is kept as a full one, so the list means the
// same from any working folder. False when the file could not be written;
// the list then stays as it was.
bool recent_games_add(const std::string& path);

// The folder of the newest game on the list, ending with "/"; empty when
// the list is empty.
std::string recent_games_folder();
