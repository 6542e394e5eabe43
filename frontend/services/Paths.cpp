#include "Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BuildInfo.h"
#include "SafeFile.h"
#include "Session.h"

const char* const USER_SUBFOLDERS[USER_SUBFOLDER_COUNT] = {"roms", "save", "scr", "set",
                                                           "kbd",  "joy",  "cht", "txt"};

namespace {

const char PROGRAM_FOLDER_NAME[] = "korvaxeon";
const char DATA_MARKER[] = "default.a78";  // every data folder ships it

FolderPaths& paths() { return session().paths; }

std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool is_absolute(const char* path) { return path && path[0] == '/'; }

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The program's own file: /proc/self/exe where the system has it, else the
// path it was started by.
std::string program_file(const std::string& program_path) {
  char buffer[4096];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length > 0) return std::string(buffer, size_t(length));
  return program_path;
}

bool holds_data(const std::string& folder) { return file_exists(joined(folder, DATA_MARKER)); }

// mkdir -p: every missing folder of the path, from the top.
bool make_folders(const std::string& path, std::string& error) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    errno = 0;
    if (!part.empty() && !ensure_folder(part)) {
      error = "can't make the folder " + part + ": " + std::strerror(errno ? errno : ENOTDIR);
      return false;
    }
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

const std::string& user_folder() { return paths().user; }
const std::string& data_folder() { return paths().data; }
std::string user_file(const std::string& name) { return joined(paths().user, name); }
std::string data_file(const std::string& name) { return joined(paths().data, name); }

void paths_set(const std::string& user, const std::string& data) {
  paths().user = user.empty() ? "." : user;
  paths().data = data.empty() ? "." : data;
  Console& console = session().console();
  console.database.setPath(data_file("korvaxeon.dat"));
  SaveDeviceFiles::Names names;
  names.save_key = user_file(SaveDeviceFiles::SAVE_KEY_FILE);
  names.high_score_rom = user_file(SaveDeviceFiles::HIGH_SCORE_ROM_FILE);
  names.high_score_ram = user_file(SaveDeviceFiles::HIGH_SCORE_RAM_FILE);
  paths().save_files.open(console, names);
}

SaveDeviceFiles& save_device_files() { return paths().save_files; }

std::string paths_default_user_folder() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (is_absolute(data_home)) return joined(data_home, PROGRAM_FOLDER_NAME);
  const char* home = std::getenv("HOME");
  if (is_absolute(home)) return joined(joined(home, ".local/share"), PROGRAM_FOLDER_NAME);
  return {};
}

std::string paths_find_data_folder(const std::string& program_path) {
  // The program's real file first; then the path it was started by, which
  // may be a link in another folder (bin/ of a prefix pointing elsewhere).
  std::vector<std::string> folders = {folder_of(program_file(program_path))};
  if (program_path.find('/') != std::string::npos) folders.push_back(folder_of(program_path));
  for (const std::string& program_folder : folders) {
    const std::string candidates[] = {joined(program_folder, KORVAXEON_DATA_FROM_PROGRAM),
                                      joined(program_folder, KORVAXEON_STAGED_DATA_FROM_PROGRAM)};
    for (const std::string& folder : candidates)
      if (holds_data(folder)) return folder;
  }
  return holds_data(KORVAXEON_INSTALLED_DATA) ? KORVAXEON_INSTALLED_DATA : std::string();
}

bool paths_make_user_folder(std::string& error) {
  if (!make_folders(paths().user, error)) return false;
  for (const char* folder : USER_SUBFOLDERS)
    if (!make_folders(user_file(folder), error)) return false;
  return true;
}
