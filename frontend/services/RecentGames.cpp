#include "RecentGames.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "FileIo.h"
#include "Paths.h"
#include "SafeFile.h"

namespace {

// A line longer than any path the program makes is no game of the list.
constexpr size_t LINE_MAX_LENGTH = PATH_MAX_LENGTH + 2;

// The list as the file holds it, in its order, each path once; lines that
// are no path the program could have written are passed over.
std::vector<std::string> read_list() {
  std::vector<std::string> games;
  FILE* file = FileIo::openForReading(user_file(RECENT_GAMES_FILE), true);
  if (!file) return games;
  char line[LINE_MAX_LENGTH + 2];
  bool cut = false;  // the line read so far was too long: its rest is skipped too
  while (std::fgets(line, sizeof line, file)) {
    std::string path = line;
    const bool whole = !path.empty() && path.back() == '\n';
    const bool skip = cut;
    cut = !whole && !std::feof(file);
    if (skip || cut) continue;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    if (path.empty() || path.size() > PATH_MAX_LENGTH || path[0] != '/') continue;
    bool repeated = false;
    for (const std::string& game : games) repeated = repeated || game == path;
    if (!repeated) games.push_back(path);
  }
  std::fclose(file);
  return games;
}

bool write_list(const std::vector<std::string>& games) {
  ReplacingFile out(user_file(RECENT_GAMES_FILE));
  if (!out.stream()) return false;
  for (const std::string& game : games) std::fprintf(out.stream(), "%s\n", game.c_str());
  return out.commit();
}

// The path from the file system's root, with no "." or ".." left in it.
std::string full_path(const std::string& path) {
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) return {};
  return resolved;
}

}  // namespace

std::vector<std::string> recent_games() {
  std::vector<std::string> games;
  for (const std::string& game : read_list()) {
    if (games.size() == RECENT_GAMES_MAX) break;
    if (FileIo::isRegularFile(game)) games.push_back(game);
  }
  return games;
}

bool recent_games_add(const std::string& path) {
  const std::string game = full_path(path);
  if (game.empty() || game.size() > PATH_MAX_LENGTH) return false;
  std::vector<std::string> games = {game};
  for (const std::string& other : recent_games())
    if (other != game && games.size() < RECENT_GAMES_MAX) games.push_back(other);
  return write_list(games);
}

std::string recent_games_folder() {
  const std::vector<std::string> games = recent_games();
  if (games.empty()) return {};
  return games.front().substr(0, games.front().rfind('/') + 1);
}
